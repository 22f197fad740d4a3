/*
 * Checks delayed callbacks by stepping game time by hand. Callbacks are registered under a key
 * with a delay and fall due at the game time of registration plus that delay. UpdateEvents is
 * handed the current time and runs what is due, either from Run, from a scene tick, or directly
 * with a chosen time. In that last case the game clock itself stands still, so new registrations
 * still count from the old time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/TimeManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class TimeManagerTest : public GameTest {
 protected:
  // Advances game time by whole ticks, running the due callbacks each tick.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest tick; plain truncation could lose one when the quotient
    // falls just below a whole number.
    const int ticks = static_cast<int>(seconds / Time::kTickSeconds + 0.5f);
    for (int i = 0; i < ticks; ++i) {
      Time::BeginTick(Time::kTickSeconds);
      TimeManager::UpdateEvents(Time::time());
    }
  }
  std::function<void()> Note(const std::string& what) {
    // The tick is read when the callback runs, not when it is made, so the entry shows when it
    // fired.
    return [this, what] { ran.push_back(what + " at " + std::to_string(Time::tickCount())); };
  }
  std::vector<std::string> ran;
};

TEST_F(TimeManagerTest, RegisteringAPendingKeyAgainReplacesAndRestarts) {
  TimeManager::RegisterCallback("Camera Dirt", Note("first"), 2.0f);  // at tick 0
  Run(1.0f);                                                           // tick 60
  TimeManager::RegisterCallback("Camera Dirt", Note("second"), 2.0f);  // due at 3 s
  Run(1.9f);  // tick 174
  // The first registration would have been due at 2 s, tick 120. Nothing has run by tick 174, so
  // the second one has replaced it and restarted the delay.
  EXPECT_TRUE(ran.empty());
  Run(1.0f);
  // Due at 3 s: runs once, in the first tick past it (tick 180 at most one late).
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(ran[0] == "second at 180" || ran[0] == "second at 181") << ran[0];
  EXPECT_TRUE(TimeManager::timeCallbacks->empty());
}

TEST_F(TimeManagerTest, ZeroOrNegativeDelayRunsAtOnceAndLeavesThePendingEntry) {
  TimeManager::RegisterCallback("k", Note("pending"), 1.0f);
  for (float delay : {0.0f, -3.0f}) {
    SCOPED_TRACE(delay);
    ran.clear();
    TimeManager::RegisterCallback("k", Note("now"), delay);
    // Only "now" has run: the immediate call neither fires nor replaces the pending entry under
    // the same key.
    EXPECT_EQ(ran, std::vector<std::string>{"now at 0"});
  }
  TimeManager::RegisterCallback("k", nullptr, 0.0f);  // nothing to run
  EXPECT_EQ(TimeManager::timeCallbacks->size(), 1u);
  ran.clear();
  Run(1.1f);
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].rfind("pending", 0), 0u);
}

TEST_F(TimeManagerTest, NoMapUntilTheFirstDelayedRegistration) {
  TimeManager::RegisterCallback("k", Note("now"), 0.0f);
  EXPECT_FALSE(TimeManager::timeCallbacks.has_value());
  TimeManager::UpdateEvents(100.0f);  // nothing to do
  TimeManager::RegisterCallback("k", Note("later"), 0.5f);
  EXPECT_TRUE(TimeManager::timeCallbacks.has_value());
}

TEST_F(TimeManagerTest, DueTimeIsStrict) {
  struct Case {
    float now;
    bool runs;
  };
  for (Case c : {Case{4.99f, false}, Case{5.0f, false}, Case{5.01f, true}}) {
    SCOPED_TRACE(c.now);
    // The first two cases leave their entry pending, so each case starts from a cleaned manager.
    TimeManager::Clean();
    int count = 0;
    TimeManager::RegisterCallback("k", [&] { ++count; }, 5.0f);  // game time 0
    TimeManager::UpdateEvents(c.now);
    EXPECT_EQ(count, c.runs ? 1 : 0);
    EXPECT_EQ(TimeManager::timeCallbacks->count("k"), c.runs ? 0u : 1u);
  }
}

TEST_F(TimeManagerTest, KeysDueTogetherAllRunAndAreRemoved) {
  TimeManager::RegisterCallback("Character Inverse Controller 1", Note("one"), 0.5f);
  TimeManager::RegisterCallback("Character Inverse Controller 2", Note("two"), 0.5f);
  TimeManager::RegisterCallback("Camera Dirt", nullptr, 0.5f);  // empty action: dropped silently
  TimeManager::RegisterCallback("later", Note("later"), 5.0f);
  TimeManager::UpdateEvents(1.0f);
  EXPECT_EQ(ran.size(), 2u);
  ASSERT_EQ(TimeManager::timeCallbacks->size(), 1u);
  EXPECT_EQ(TimeManager::timeCallbacks->begin()->first, "later");
}

TEST_F(TimeManagerTest, ActionsMayRegisterReplaceOrCleanWhileRunning) {
  // Re-registering its own key from inside the action keeps the new entry.
  TimeManager::RegisterCallback("again", [this] { TimeManager::RegisterCallback("again", Note("repeat"), 1.0f); }, 0.5f);
  // "a" runs first (map order) and replaces "b", whose old action never runs.
  TimeManager::RegisterCallback("a", [this] { TimeManager::RegisterCallback("b", Note("new b"), 1.0f); }, 0.5f);
  TimeManager::RegisterCallback("b", Note("old b"), 0.5f);
  // The clock is still at 0, so the entries registered by these actions fall due at 1.0. The
  // comparison is strict, so they don't run in this same pass at 1.0, but they do at 2.0.
  TimeManager::UpdateEvents(1.0f);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(TimeManager::timeCallbacks->size(), 2u);  // "again" and the new "b"
  TimeManager::UpdateEvents(2.0f);
  EXPECT_EQ(ran.size(), 2u);

  TimeManager::RegisterCallback("x", [] { TimeManager::Clean(); }, 0.1f);
  TimeManager::RegisterCallback("y", Note("y"), 0.1f);
  ran.clear();
  // "x" comes before "y" in key order and removes the whole map in the middle of the pass. The
  // pass has to stop there without touching the old entries or creating the map again.
  TimeManager::UpdateEvents(10.0f);
  EXPECT_TRUE(ran.empty()) << "cleaned before its turn";
  EXPECT_FALSE(TimeManager::timeCallbacks.has_value());
}

TEST_F(TimeManagerTest, TheComponentRunsCallbacksOnScaledGameTime) {
  Scene scene;
  scene.CreateObject("time")->AddComponent<TimeManager>();
  int count = 0;
  TimeManager::RegisterCallback("k", [&] { ++count; }, 0.5f);
  Time::SetTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(count, 0) << "half speed: only 0.5 s of game time has passed";
  // 60 ticks at half speed end at the due time of 0.5 s, which isn't past it. Two more bring about
  // 0.517 s.
  for (int i = 0; i < 2; ++i) scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace updraft::game
