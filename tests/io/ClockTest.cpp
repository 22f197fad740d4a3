/*
 * Checks the conversions between ticks, calendar dates and text, mainly by going there and back,
 * and the replacing of the time source. The clock in use is static state, so the fixture resets it
 * before and after each test; otherwise a fake clock set by one test would still run in the next.
 */
#include <gtest/gtest.h>

#include "engine/core/StaticState.h"
#include "engine/io/Clock.h"

namespace updraft {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { StaticState::ResetAll(); }
  void TearDown() override { StaticState::ResetAll(); }
};

TEST_F(ClockTest, TicksCountFromTheFirstDayOfYearOne) {
  // A tick is a ten-millionth of a second, and the last member of a date counts the ticks within
  // its second: one second and 5 ticks after the start is kTicksPerSecond + 5. Each row is checked
  // in both directions.
  struct Case {
    DateTime date;
    int64_t ticks;
  } cases[] = {
      {{1, 1, 1, 0, 0, 0, 0}, 0},
      {{1, 1, 2, 0, 0, 0, 0}, Clock::kTicksPerDay},
      {{1, 1, 1, 0, 0, 1, 5}, Clock::kTicksPerSecond + 5},
      {{1970, 1, 1, 0, 0, 0, 0}, 621355968000000000},
      {{2000, 3, 1, 0, 0, 0, 0}, 630874656000000000},  // the day after a leap day of a year divisible by 400
      {{2026, 12, 23, 14, 5, 9, 0}, 639336315090000000},
      {{9999, 12, 31, 23, 59, 59, 9999999}, 3155378975999999999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clock::ToTicks(c.date), c.ticks) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(Clock::ToDateTime(c.ticks), c.date) << c.ticks;
  }
}

TEST_F(ClockTest, CalendarRulesForLeapYears) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {{2024, true}, {2023, false}, {1900, false}, {2000, true}, {2100, false}};
  // February 29 is valid only in leap years: 1900 and 2100 divide by 100 but not by 400, so they
  // are not, while 2000 is.
  for (const auto& c : cases) EXPECT_EQ(Clock::IsValid({c.year, 2, 29, 0, 0, 0, 0}), c.leap) << c.year;
  int64_t feb28 = Clock::ToTicks({2024, 2, 28, 12, 0, 0, 0});
  EXPECT_EQ(Clock::ToDateTime(feb28 + Clock::kTicksPerDay), (DateTime{2024, 2, 29, 12, 0, 0, 0}));
  EXPECT_EQ(Clock::ToDateTime(feb28 + 2 * Clock::kTicksPerDay), (DateTime{2024, 3, 1, 12, 0, 0, 0}));
}

TEST_F(ClockTest, TextFormAndParsing) {
  int64_t t = Clock::ToTicks({2026, 12, 23, 14, 5, 9, 1234});
  EXPECT_EQ(Clock::Format(t), "12/23/2026 14:05:09");
  EXPECT_EQ(Clock::Format(Clock::ToTicks({2027, 1, 2, 3, 4, 5, 0})), "01/02/2027 03:04:05");
  // The text ends at whole seconds, so the 1234 ticks are lost on the way.
  EXPECT_EQ(Clock::Parse("12/23/2026 14:05:09"), t - 1234);
  // Month, day and hour may have one digit and outer spaces are ignored, but the year needs four
  // digits and the minute two. Anything after the seconds is refused.
  struct Case {
    const char* text;
    std::optional<DateTime> expected;
  } cases[] = {
      {"1/2/2027 3:04:05", DateTime{2027, 1, 2, 3, 4, 5, 0}},
      {"  02/29/2024 23:59:59 ", DateTime{2024, 2, 29, 23, 59, 59, 0}},
      {"02/29/2023 10:00:00", std::nullopt},
      {"13/01/2026 10:00:00", std::nullopt},
      {"12/23/2026 24:00:00", std::nullopt},
      {"12/23/2026 14:60:00", std::nullopt},
      {"12/23/2026", std::nullopt},
      {"12/23/26 14:05:09", std::nullopt},
      {"2026-12-23 14:05:09", std::nullopt},
      {"12/23/2026 14:05:09 PM", std::nullopt},
      {"12/23/2026 14:5:09", std::nullopt},
      {"123/23/2026 14:05:09", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = Clock::Parse(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(Clock::ToDateTime(*got), *c.expected) << c.text;
    }
  }
}

TEST_F(ClockTest, FormatAndParseRoundTripToTheSecond) {
  for (int64_t t : {int64_t(0), int64_t(639336315090000000), int64_t(3155378975990000000)})
    EXPECT_EQ(Clock::Parse(Clock::Format(t)), t);
}

TEST_F(ClockTest, FakeClockIsSettableAndResetRestoresTheRealOne) {
  auto fake = std::make_shared<FakeClock>(Clock::ToTicks({2026, 12, 23, 14, 5, 9, 0}));
  Clock::Set(fake);
  EXPECT_EQ(Clock::Format(Clock::NowTicks()), "12/23/2026 14:05:09");
  int64_t before = Clock::NowTicks();
  // 14:05:09 plus 90.5 seconds is 14:06:39.5, hence minute 6 below.
  fake->Advance(90.5);
  EXPECT_DOUBLE_EQ(Clock::SecondsBetween(before, Clock::NowTicks()), 90.5);
  EXPECT_EQ(Clock::Now().minute, 6);
  fake->SetTicks(before - 10 * Clock::kTicksPerSecond);  // set back: negative gaps are real
  EXPECT_DOUBLE_EQ(Clock::SecondsBetween(before, Clock::NowTicks()), -10.0);

  StaticState::ResetAll();
  DateTime now = Clock::Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(Clock::IsValid(now));
  EXPECT_NE(Clock::NowTicks(), before);
}

TEST_F(ClockTest, OutOfRangeValuesAreClamped) {
  EXPECT_EQ(Clock::ToDateTime(-5), (DateTime{1, 1, 1, 0, 0, 0, 0}));
  // IsValid refuses such a date, but ToTicks takes the month's last day instead: February 31
  // becomes the 28th in 2023.
  EXPECT_EQ(Clock::ToTicks({2023, 2, 31, 0, 0, 0, 0}), Clock::ToTicks({2023, 2, 28, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace updraft
