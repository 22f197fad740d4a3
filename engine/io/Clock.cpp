/*
 * Supplies the current time from a replaceable source and converts between ticks, calendar fields
 * and text. Clock's time calls go to whatever Source() holds; the real source breaks the system
 * time into fields and passes them through ToTicks, so local and UTC readings share one
 * conversion. Calendar arithmetic goes through a day count in both directions, with DaysFromCivil
 * and CivilFromDays as exact inverses. ToTicks clamps bad dates while Parse rejects them, so Parse
 * checks validity before converting.
 */
#include "engine/io/Clock.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "engine/core/StaticState.h"

namespace updraft {
namespace {

// Reads the machine's clock, as local time or as UTC.
class RealClock : public ClockSource {
 public:
  int64_t NowTicks() override { return Read(false); }
  int64_t UtcNowTicks() override { return Read(true); }

 private:
  static int64_t Read(bool utc) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    if (utc)
      gmtime_r(&secs, &local);
    else
      localtime_r(&secs, &local);
    DateTime d;
    // tm counts years from 1900 and months from 0.
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
    d.subTicks = ts.tv_nsec / 100;
    return Clock::ToTicks(d);
  }
};

// A local static is built on first use, so the clock works even when another file's static
// initialiser asks for the time. The reference lets Set and the reset swap the source, which takes
// no lock: do it while no other thread reads the clock.
std::shared_ptr<ClockSource>& Source() {
  static std::shared_ptr<ClockSource> source = std::make_shared<RealClock>();
  return source;
}
StaticReset reset_([] { Source() = std::make_shared<RealClock>(); });

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must already be 1..12, since it indexes the table. IsValid tests the month before the day, and
// ToTicks clamps it first, for this reason.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 0001-01-01 (day 0), proleptic Gregorian.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // (153 * month + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for
  // April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0000-03-01 based, shifted to 0001-01-01
}

// The inverse of DaysFromCivil. Day 0 becomes z = 306, which is year 0, month 10 counted from
// March, day 1: January, so the year moves up to 1.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365. Day 1460, the leap day closing
  // the fourth year, gives 1459 / 365 = 3; without them it would give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kDayOne = DaysFromCivil(1, 1, 1);
// The last tick of 9999-12-31: one whole day past its start, less one tick.
const int64_t kMaxTicks = (DaysFromCivil(9999, 12, 31) - DaysFromCivil(1, 1, 1) + 1) * Clock::kTicksPerDay - 1;

}  // namespace

void FakeClock::Advance(double seconds) {
  // Rounds to the nearest tick, so 1.5 adds 15,000,000; a negative value moves the clock back.
  ticks_ += static_cast<int64_t>(std::llround(seconds * static_cast<double>(Clock::kTicksPerSecond)));
}

int64_t Clock::NowTicks() { return Source()->NowTicks(); }
int64_t Clock::UtcNowTicks() { return Source()->UtcNowTicks(); }

void Clock::Set(std::shared_ptr<ClockSource> source) {
  Source() = source ? std::move(source) : std::make_shared<RealClock>();
}

std::shared_ptr<ClockSource> Clock::Machine() { return std::make_shared<RealClock>(); }

bool Clock::IsValid(const DateTime& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 &&
         d.second >= 0 && d.second <= 59 && d.subTicks >= 0 && d.subTicks < kTicksPerSecond;
}

// Clamps the month before the day, because the month's length depends on it: 31 February 2023
// becomes the 28th. The time of day is not clamped but carries over, so hour 24 is midnight of the
// next day; only the total is then held in range.
int64_t Clock::ToTicks(const DateTime& in) {
  DateTime d = in;
  d.year = d.year < 1 ? 1 : (d.year > 9999 ? 9999 : d.year);
  d.month = d.month < 1 ? 1 : (d.month > 12 ? 12 : d.month);
  int dim = DaysInMonth(d.year, d.month);
  d.day = d.day < 1 ? 1 : (d.day > dim ? dim : d.day);
  int64_t days = DaysFromCivil(d.year, d.month, d.day) - kDayOne;
  int64_t secs = int64_t(d.hour) * 3600 + int64_t(d.minute) * 60 + d.second;
  int64_t ticks = days * kTicksPerDay + secs * kTicksPerSecond + d.subTicks;
  return ticks < 0 ? 0 : (ticks > kMaxTicks ? kMaxTicks : ticks);
}

DateTime Clock::ToDateTime(int64_t ticks) {
  ticks = ticks < 0 ? 0 : (ticks > kMaxTicks ? kMaxTicks : ticks);
  DateTime d;
  int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  CivilFromDays(days + kDayOne, d.year, d.month, d.day);
  int64_t secs = rest / kTicksPerSecond;
  d.subTicks = rest % kTicksPerSecond;
  d.hour = static_cast<int>(secs / 3600);
  // 50,709 seconds is 14:05:09: 50709 / 60 = 845 minutes, and 845 % 60 = 5.
  d.minute = static_cast<int>(secs / 60 % 60);
  d.second = static_cast<int>(secs % 60);
  return d;
}

std::string Clock::Format(int64_t ticks) {
  DateTime d = ToDateTime(ticks);
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", d.month, d.day, d.year, d.hour, d.minute, d.second);
}

std::optional<int64_t> Clock::Parse(const std::string& text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  // Reads minDigits..maxDigits digits.
  auto number = [&](int minDigits, int maxDigits, int& out) {
    int n = 0, v = 0;
    while (i < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = v * 10 + (text[i] - '0');
      ++i;
      ++n;
    }
    out = v;
    // Fails when another digit follows, so "123/" is refused as a month instead of being read as
    // 12.
    return n >= minDigits && !(i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])));
  };
  auto expect = [&](char c) {
    if (i < text.size() && text[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  DateTime d;
  skipBlanks();
  if (!number(1, 2, d.month) || !expect('/') || !number(1, 2, d.day) || !expect('/') || !number(4, 4, d.year))
    return std::nullopt;
  // At least one blank must separate date and time; a date alone is refused.
  if (i >= text.size() || !std::isspace(static_cast<unsigned char>(text[i]))) return std::nullopt;
  skipBlanks();
  if (!number(1, 2, d.hour) || !expect(':') || !number(2, 2, d.minute) || !expect(':') || !number(2, 2, d.second))
    return std::nullopt;
  skipBlanks();
  // Rejects trailing text, and dates such as 02/30, which ToTicks would otherwise quietly turn
  // into the last day of February.
  if (i != text.size() || !IsValid(d)) return std::nullopt;
  return ToTicks(d);
}

}  // namespace updraft
