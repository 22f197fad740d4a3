#pragma once
// The local date and time, as 100-nanosecond ticks since 0001-01-01 00:00:00
// local time, and its text form "MM/dd/yyyy HH:mm:ss" (month/day/year, 24 h),
// the form the game stores a departure time in.
//
// The clock is a small interface with the real backend (the machine's local
// time) and a settable fake for tests: Clock::Set(std::make_shared<FakeClock>(...)).
// StaticState::ResetAll() puts the real backend back.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace updraft {

struct DateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int64_t subTicks = 0;  // 100-ns ticks within the second, 0..9,999,999
  bool operator==(const DateTime&) const = default;
};

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Local date and time now, in ticks.
  virtual int64_t NowTicks() = 0;
  // The same instant in UTC, in ticks (a fake clock's local time is UTC).
  virtual int64_t UtcNowTicks() { return NowTicks(); }
};

// A clock that stands still until told to move.
class FakeClock : public ClockSource {
 public:
  explicit FakeClock(int64_t ticks = 0) : ticks_(ticks) {}
  int64_t NowTicks() override { return ticks_; }
  void SetTicks(int64_t ticks) { ticks_ = ticks; }
  void Advance(double seconds);

 private:
  int64_t ticks_;
};

class Clock {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;

  static int64_t NowTicks();
  static DateTime Now() { return ToDateTime(NowTicks()); }
  // Now in UTC: unaffected by time zones and daylight saving.
  static int64_t UtcNowTicks();
  // Replaces the backend; null restores the real one.
  static void Set(std::shared_ptr<ClockSource> source);
  // The machine's own clock, whatever backend is set.
  static std::shared_ptr<ClockSource> Machine();

  // Calendar conversions (proleptic Gregorian, years 1..9999). Ticks of a
  // date outside that range or with an impossible day are clamped into it.
  static int64_t ToTicks(const DateTime& d);
  static DateTime ToDateTime(int64_t ticks);
  static bool IsValid(const DateTime& d);
  static double SecondsBetween(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(kTicksPerSecond);
  }

  // "12/23/2026 14:05:09" (fractions of a second are dropped).
  static std::string Format(int64_t ticks);
  // Reads the Format form; one-digit month, day and hour are accepted, and
  // surrounding blanks. Nothing for text that is not a real date and time.
  static std::optional<int64_t> Parse(const std::string& text);
};

}  // namespace updraft
