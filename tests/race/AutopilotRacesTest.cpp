// Races of the real main scene played end to end under the autopilots.
#include <algorithm>
#include <string>
#include <vector>

#include "RaceTestKit.h"
#include "engine/anim/Anim.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/Clock.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "engine/io/PreferenceStore.h"
#include "game/progression/GameManager.h"
#include "game/progression/OfflineDate.h"
#include "game/progression/OfflineEarningController.h"
#include "game/progression/UpgradeManager.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelManager.h"

namespace updraft::game {
namespace {

using testing_kit::RaceTest;

// Race and racer results are filled in by hand to check the printed lines, and whole races are
// flown in the main scene to check how each pilot fares. For the flown races, the fixture fixes
// the clock, and Play seeds the random stream, loads the scene, configures the races system and
// ticks until it reports done. Play returns the printed lines and leaves the results, gameplay
// states and finger samples in the fixture for the tests to read. Results are replaced on each
// run, while states and finger samples are appended to.
TEST(RaceLines, OneLinePerRaceAndASummaryOfPlacingsAndResults) {
  RaceResult landed;
  landed.level = 3;
  landed.placing = 0;
  landed.region = AirstripRegionType::Perfect;
  landed.coins = 12;
  landed.rings = 4;
  landed.reward = 95;
  landed.gold = 340;
  // Times print with two decimals, rounded, so 31.456 becomes 31.46 in the expected line.
  landed.flight = 31.456f;
  RaceResult crashed;
  crashed.level = 4;
  crashed.placing = -1;
  crashed.crashed = true;
  crashed.region = AirstripRegionType::Good;  // a crash is a crash, whatever lies below
  crashed.reward = 7;
  RaceResult late;
  late.placing = 2;
  // An unfinished race gets an extra field at the end of its line; finished races leave the field
  // out altogether.
  late.finished = false;
  struct Case {
    const RaceResult& race;
    const char* line;
  } cases[] = {
      {landed, "race level=3 placing=0 result=Perfect coins=12 rings=4 gold=340 flight=31.46"},
      {crashed, "race level=4 placing=-1 result=Crash coins=0 rings=0 gold=0 flight=0.00"},
      {late, "race level=0 placing=2 result=Unknown coins=0 rings=0 gold=0 flight=0.00 unfinished=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.race.Line(), c.line);
  // The summary's gold adds up the rewards, not the gold printed on the race lines: 95 + 7 + 0 +
  // 95 = 197. The crash over a Good region counts under Crash alone, so Good stays 0. Placings are
  // listed only where a race had them, which is why there is no placing1.
  EXPECT_EQ(RaceSummary({landed, crashed, late, landed}),
            "summary races=4 placing-1=1 placing0=2 placing2=1 Perfect=2 Good=0 Bad=0 Unknown=1 Crash=1 gold=197");
  // With no races the result counts still print as zeros, but no placing field appears.
  EXPECT_EQ(RaceSummary({}), "summary races=0 Perfect=0 Good=0 Bad=0 Unknown=0 Crash=0 gold=0");
}

TEST(AutopilotNames, EveryNameMakesItsPilotAndOthersNone) {
  for (const std::string& name : Autopilot::Names()) {
    auto pilot = Autopilot::Make(name, 1);
    // Stops here when a listed name makes no pilot, as the next line reads through the pointer.
    ASSERT_TRUE(pilot) << name;
    EXPECT_EQ(pilot->name(), name);
  }
  EXPECT_FALSE(Autopilot::Make("sideways", 1));
}

class AutopilotRacing : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    RegisterRenderComponents();
    RegisterUIComponents();
    RegisterAnimComponents();
    Physics::LoadSettings();
    // The level builder re-seeds from the clock after the layout: a fixed
    // clock makes every draw after it (rivals, reactions) repeat too.
    Clock::Set(std::make_shared<FakeClock>(Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0})));
  }
  // Plays `count` races of the main scene; the lines as they were printed.
  std::vector<std::string> Play(const char* pilot, int count, uint32_t seed = 5) {
    // Seeded before the scene loads, so that draws made during loading repeat as well. The same
    // seed is passed to the pilot below.
    Random::InitState(static_cast<int32_t>(seed));
    EXPECT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
    auto& races = scene->GetOrAddSystem<AutopilotRaces>();
    AutopilotRaces::Options options;
    options.races = count;
    options.maxRaceSeconds = 90.0f;
    std::vector<std::string> lines;
    // Refers to the local list, so every race that reports must end before Play returns.
    races.onRaceEnd = [&](const RaceResult& r) { lines.push_back(r.Line()); };
    races.Configure(Autopilot::Make(pilot, seed), options);
    // Subscribed after loading, so the list starts with the first state change that follows the
    // load.
    GameplayManager::OnChangeState.Subscribe([this](GameplayState s) { states.push_back(s); });
    // The tick limit keeps a stuck run from looping forever: two races get at most 12000 ticks,
    // and then the done() check fails.
    for (int tick = 0; tick < 60 * 100 * count && !races.done(); ++tick) {
      Tick();
      // Sampled after the tick, so each entry pairs the finger with the state that tick ended in.
      if (GameplayManager::state == GameplayState::Flying) fingerInFlight.push_back(Input::PointerDown());
    }
    EXPECT_TRUE(races.done());
    results = races.results();
    return lines;
  }
  LogCapture log;  // keeps the races' information lines out of the test output
  std::vector<GameplayState> states;
  std::vector<bool> fingerInFlight;
  std::vector<RaceResult> results;
};

TEST_F(AutopilotRacing, ReleaseNeverClimbsAndCrashesEveryRaceThenGoesOn) {
  const auto lines = Play("release", 2);
  ASSERT_EQ(results.size(), 2u);
  for (const RaceResult& r : results) {
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.level, 0) << "a crash never advances the level";
  }
  for (bool down : fingerInFlight) EXPECT_FALSE(down);
  // Each race from the waiting state through the run to the crash; the
  // continue builds the next race.
  const auto waits = std::count(states.begin(), states.end(), GameplayState::Home_Waiting);
  const auto crashes = std::count(states.begin(), states.end(), GameplayState::Crash);
  EXPECT_EQ(waits, 2) << "the first race, then the second one set up after the first crash";
  EXPECT_EQ(crashes, 2);
  // The run stops at the second crash without setting up a third race, so no waiting state follows
  // it.
  EXPECT_EQ(states.back(), GameplayState::Crash);
}

TEST_F(AutopilotRacing, HoldAlwaysClimbsAndNeverLandsWell) {
  Play("hold", 1);
  ASSERT_EQ(results.size(), 1u);
  // Without this an empty list would pass the loop below without checking a single sample.
  ASSERT_FALSE(fingerInFlight.empty());
  for (bool down : fingerInFlight) EXPECT_TRUE(down);
  const std::string result = results[0].ResultName();
  // A climbing racer may still come down somewhere, so everything but Good and Perfect is
  // accepted.
  EXPECT_TRUE(result == "Crash" || result == "Bad" || result == "Unknown") << result;
}

TEST_F(AutopilotRacing, AimLandsOnTheStripAndTheSameSeedPlaysTheSameRaces) {
  const auto first = Play("aim", 3, 11);
  ASSERT_EQ(first.size(), 3u);
  int landed = 0;
  // Landed here means not crashed, whatever the region, and one crash in three races is tolerated.
  for (const RaceResult& r : results) landed += r.crashed ? 0 : 1;
  EXPECT_GE(landed, 2) << "a skilled pilot lands most races";

  // Again from scratch with the same seed: the same lines.
  scene.reset();
  // The order matters: the scene goes first, while the static state it may use still stands, then
  // the statics are reset, and SetUp builds a new scene and puts the clock back to the same
  // instant.
  StaticState::ResetAll();
  SetUp();
  states.clear();
  EXPECT_EQ(Play("aim", 3, 11), first);
}

TEST_F(AutopilotRacing, AReturningPlayersPopupIsCollectedBeforeTheRace) {
  // Away for an hour: the popup is up over the home screen when the scene starts.
  const int64_t now = Clock::UtcNowTicks();
  // Written before Play loads the scene, so the stored date is there at the start. It is reckoned
  // from the fake clock, which makes the absence exactly 3600 seconds.
  PreferenceStore::SetString(OfflineEarningController::dataKey,
                             OfflineDate{OfflineDate::FormatUtc(now - 3600 * Clock::kTicksPerSecond), 0.0}.ToStoredText());
  Play("aim", 1, 11);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].finished) << "the run's tap reached the race";
  EXPECT_EQ(OfflineEarningController::uncollectedTime, 0.0) << "collected";
  const int32_t hour = UpgradeManager::CollectOfflineEarnings(3600.0);
  ASSERT_GT(hour, 0);
  // At least, not equal: the race's own reward may come on top of the hour's earnings.
  EXPECT_GE(results[0].gold, hour);
  // Removes the stored date so that it does not reach a later test.
  PreferenceStore::DeleteKey(OfflineEarningController::dataKey);
}

}  // namespace
}  // namespace updraft::game

namespace updraft::game {
namespace {

// The boost upgrade changes the race: the same pilot, seed and level with
// boost level 24 flies faster through its rings than with boost level 0.
class BoostUpgradeRacing : public AutopilotRacing {};

TEST_F(BoostUpgradeRacing, BoostLevel24AndBoostLevel0GiveDifferentRaces) {
  std::vector<std::string> lines[2];
  int rings[2] = {0, 0};
  const int levels[2] = {0, 24};
  for (int k = 0; k < 2; ++k) {
    // The first pass runs on the fixture the framework has just set up; the second needs a full
    // teardown and setup to start from the same state.
    if (k > 0) {
      TearDown();
      SetUp();
    }
    // Set after the setup and before Play, so that the level is in place when the race is built.
    GameManager::User().upgradeData.boostLevel = levels[k];
    lines[k] = Play("aim", 1);
    ASSERT_EQ(results.size(), 1u);
    rings[k] = results[0].rings;
  }
  // Without a ring taken the boost level would have nothing to act on, and the comparison below
  // would mean little.
  EXPECT_GT(rings[0], 0) << "the pilot takes boost rings";
  EXPECT_NE(lines[0], lines[1]);
}

}  // namespace
}  // namespace updraft::game

namespace updraft::game {
namespace {

TEST(RacerLines, EachRacerTheGapAndTheNodesTheRivalsMet) {
  const RacerResult user{.line = 0, .user = true, .result = "Perfect", .placing = 0, .flight = 30.126f,
                         .landingAt = 21.5f, .crashAt = "", .crashPoint = {}, .passed = {"Ring_Run", "Spire"}};
  const RacerResult downed{.line = 1, .result = "Crash", .placing = 3, .flight = 12.0f, .crashAt = "Spire",
                           .crashPoint = {9.6f, 21.0f}, .passed = {"Ring_Run", "Spire"}};
  const RacerResult next{.line = 2, .result = "Good", .placing = 1, .flight = 31.0f, .landingAt = 22.25f,
                         .crashAt = "", .crashPoint = {}, .passed = {"Ring_Run", "Spire", "Arch"}};
  EXPECT_EQ(user.Line(), "racer line=0 who=user result=Perfect placing=0 flight=30.13 landing=21.50 crash=none");
  EXPECT_EQ(downed.Line(), "racer line=1 who=rival result=Crash placing=3 flight=12.00 landing=none crash=Spire at=9.6,21.0");

  RaceResult race;
  race.flight = 30.126f;
  race.raceTime = 32.5f;
  race.reward = 40;
  race.racers = {user, downed, next};
  race.gap = 0.75f;
  EXPECT_EQ(race.GapLine(), "gap seconds=0.75 first=0 next=2");
  // The approach is the flight time left after the user's landing mark: 30.126 - 21.5 = 8.626,
  // printed as 8.63.
  EXPECT_EQ(race.TimingLine(), "timing race=32.50 approach=8.63 reward=40");
  RaceResult alone;
  // The same downed rival makes up a second race, so it counts twice in the node summary. Ring_Run
  // and Spire get 2 + 1 = 3 passes, and Spire 2 kills; the node a rival crashes at counts as
  // passed too.
  alone.racers = {downed};
  EXPECT_EQ(alone.GapLine(), "gap seconds=none");
  EXPECT_EQ(alone.TimingLine(), "timing race=0.00 approach=none reward=0");
  // The user's own passes never count: the rivals' do, and every rival's
  // race counts for the open ground and the strip.
  EXPECT_EQ(NodeSummary({race, alone}),
            (std::vector<std::string>{"node name=Arch passes=1 kills=0", "node name=Ring_Run passes=3 kills=0",
                                      "node name=Spire passes=3 kills=2", "node name=ground passes=3 kills=0",
                                      "node name=strip passes=3 kills=0"}));
}

// A watched run: every racer of each race followed to its end, and a hook
// before each race that holds the level where a win would move it on.
TEST_F(AutopilotRacing, WatchedRacesFollowEveryRacerAtTheLevelTheHookSets) {
  Random::InitState(7);
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  auto& races = scene->GetOrAddSystem<AutopilotRaces>();
  AutopilotRaces::Options options;
  options.races = 2;
  options.maxRaceSeconds = 90.0f;
  options.watchRacers = true;
  int hooks = 0;
  options.beforeRace = [&hooks] {
    ++hooks;
    UserData& user = GameManager::User();
    // The change is relative, so the difference is added: from level 0 it adds 2, from level 3 it
    // takes 1 away, and each race starts at level 2.
    user.Change(ProfileChange{.levelsAdded = 2 - user.level});
  };
  races.Configure(Autopilot::Make("aim", 7), options);
  for (int tick = 0; tick < 60 * 200 && !races.done(); ++tick) Tick();
  ASSERT_TRUE(races.done());
  ASSERT_EQ(races.results().size(), 2u);
  EXPECT_EQ(hooks, 2);
  const int players = LevelManager::Settings().PlayerCount();
  for (const RaceResult& r : races.results()) {
    SCOPED_TRACE(r.Line());
    EXPECT_EQ(r.level, 2);
    // Checked before the loop, which indexes the racers by line.
    ASSERT_EQ(static_cast<int>(r.racers.size()), players);
    int users = 0;
    for (int i = 0; i < players; ++i) {
      const RacerResult& racer = r.racers[static_cast<size_t>(i)];
      EXPECT_EQ(racer.line, i);
      EXPECT_NE(racer.result, "Flying") << "each racer reached its own end: " << racer.Line();
      // A crash names the node it happened at, and no other result may carry one.
      EXPECT_EQ(racer.result == "Crash", !racer.crashAt.empty());
      EXPECT_FALSE(racer.passed.empty()) << "the first node comes seconds after the take-off";
      if (!racer.user) continue;
      ++users;
      EXPECT_EQ(racer.result, r.ResultName());
      EXPECT_EQ(racer.placing, r.placing);
      EXPECT_NEAR(racer.flight, r.flight, 0.05f);
    }
    EXPECT_EQ(users, 1);
    EXPECT_GT(r.raceTime, r.flight);
    int crossed = 0;
    for (const RacerResult& racer : r.racers) crossed += racer.landingAt >= 0.0f ? 1 : 0;
    // A negative landing mark or gap stands for none. A gap needs two racers that reached the
    // strip; with one or none it must stay negative.
    EXPECT_EQ(r.gap >= 0.0f, crossed >= 2);
  }
}

}  // namespace
}  // namespace updraft::game
