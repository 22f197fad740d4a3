// Race scenarios: reading them, and the runner, which passes a scenario whose
// expectations hold and stops at the first that does not, naming it and what
// was seen. The starting scenarios themselves run in ctest (tests/scenarios).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/StaticState.h"
#include "game/GameComponents.h"
#include "game/autopilot/Scenario.h"
#include "game/autopilot/ScenarioRunner.h"

namespace updraft::game {
namespace {

TEST(Scenario, ALineThatCannotBeReadIsAnErrorNamingItsLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"0.3 down\n0.5 sideways\n", "race:2: expected \"<seconds> down|up\""},
      {"expect 1 altitude=3\n", "race:1: unknown state \"altitude\""},
      {"expect end result>=Good\n", "race:1: result is compared with = only"},
      {"expect end speed=3\n", "race:1: unknown end value \"speed\""},
      {"profile speed=fast\n", "race:1: expected \"profile key=<whole number>"},
      {"seed\n", "race:1: expected \"seed <whole number>\""},
      {"themes {\"selectTheme\":\n", "race:1: expected \"themes <a stored theme deal>\""},
      {"# fine\n\nhover 3\n", "race:3: unknown line \"hover 3\""},
  };
  for (const Case& c : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(Scenario::Parse(c.text, "race", s, error)) << c.text;
    // Looks for the expected text anywhere in the error, so a message may say more than the table
    // lists.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(Scenario, WrittenOutItReadsBackTheSame) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(Scenario::Parse("seed 4\nrandom 1 2 3 4\nclock 99\nstart 12.25 13.5\ncontinued\n"
                              "themes {\"selectTheme\":1,\"possibleTheme\":[0,2],\"bakedLevel\":3}\n"
                              "profile level=2 gold=30 speed=1 tutorial=1\n2.5 up\n0.3 down\n"
                              "expect 1.5 gameplay=Running racer=Running\nexpect end result=Good coins>=2 flight=9.5\n",
                              "race", s, error))
      << error;
  Scenario back;
  ASSERT_TRUE(Scenario::Parse(s.Format(), "race", back, error)) << error << "\n" << s.Format();
  // Comparing the two texts covers whatever Format writes, but a value lost on the first read
  // would be missing from both. The checks below therefore look at single fields against the
  // original text.
  EXPECT_EQ(back.Format(), s.Format());
  ASSERT_EQ(back.finger.size(), 2u);
  // The text gives "2.5 up" before "0.3 down", so finding the press first shows that they were
  // sorted.
  EXPECT_TRUE(back.finger[0].down) << "presses are kept in time order";
  // Two values at 1.5 s and three at the end, each kept as an expectation of its own.
  EXPECT_EQ(back.expectations.size(), 5u) << "one expectation per value";
  EXPECT_TRUE(back.continued);
  EXPECT_EQ(back.start->game, 12.25);
  EXPECT_EQ(*back.profile.level, 2);
  EXPECT_EQ(*back.themes, "{\"selectTheme\":1,\"possibleTheme\":[0,2],\"bakedLevel\":3}");
}

// The take-off: the tap at 0.31 s is latched by the tick ending at 0.3167 s,
// the racer runs 1.6 s and takes off on the tick after.
constexpr const char* kTakeOff =
    "seed 1\nprofile level=0 tutorial=1\n0.31 down\nlimit 10\n"
    "expect 0.3167 gameplay=Running\n";

// Reads the text under the name "take-off", which prefixes the messages checked below, and runs
// it. The static state is reset after the run so that nothing carries over into the next scenario;
// the outcome is held by value and outlives that.
ScenarioOutcome Play(const std::string& text) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(Scenario::Parse(text, "take-off", s, error)) << error;
  ScenarioOutcome out = ScenarioRunner::Run(s, PrepareGameRuntime);
  StaticState::ResetAll();
  return out;
}

TEST(ScenarioRunner, AScenarioWhoseExpectationsHoldPasses) {
  ScenarioOutcome out = Play(std::string(kTakeOff) + "expect 1.9333 gameplay=Flying racer=TakeOff\n");
  EXPECT_TRUE(out.passed) << out.message;
  // One value from the shared text and two from the added line. Ticks are 1/60 s: the tap is
  // latched at tick 19 (0.3167 s), 1.6 s is 96 ticks, and the take-off shows one tick later, at
  // tick 116 (1.9333 s).
  EXPECT_EQ(out.checked, 3);
}

TEST(ScenarioRunner, AFalseExpectationFailsNamingItAndWhatWasSeen) {
  ScenarioOutcome out = Play(std::string(kTakeOff) + "expect 1.9167 gameplay=Flying\nexpect 3 racer=Flying\n");
  EXPECT_FALSE(out.passed);
  EXPECT_NE(out.message.find("take-off:6: expect 1.9167 gameplay=Flying does not hold: saw gameplay=Running"),
            std::string::npos)
      << out.message;
  // Only the expectation that held before it is counted; neither the unmet one nor the one at 3 s
  // is.
  EXPECT_EQ(out.checked, 1) << "it stops at the first unmet expectation";
}

TEST(ScenarioRunner, AnEndExpectationOfARaceNeverDecidedFails) {
  // No press is given, so the race is still undecided when the 3 s limit ends the run, and the
  // message names that limit instead of a result.
  ScenarioOutcome out = Play("seed 1\nprofile tutorial=1\nlimit 3\nexpect end result=Perfect\n");
  EXPECT_FALSE(out.passed);
  EXPECT_NE(out.message.find("expect end result=Perfect does not hold: saw no decided race by the limit of 3 s"),
            std::string::npos)
      << out.message;
}

TEST(ScenarioRunner, AFalseEndValueFailsNamingIt) {
  ScenarioOutcome out = Play("seed 1\nprofile tutorial=1\n0.3 down\n0.4 up\nexpect end result=Crash placing<=1\n");
  EXPECT_FALSE(out.passed);
  EXPECT_TRUE(out.decided);
  // The race did end in a crash, so result=Crash holds and the message names the placing, the
  // value that differs.
  EXPECT_NE(out.message.find("expect end placing<=1 does not hold: saw placing=3"), std::string::npos) << out.message;
}

}  // namespace
}  // namespace updraft::game
