/*
 * Strikes the screen through static calls that reach each listening CameraDirt, then moves time on
 * and asks the particle system whether it still emits. A strike with a positive delay ends through
 * a timed callback, so a test has to call Run before the screen can turn clean. Run begins a tick
 * and then hands the new time to TimeManager, so callbacks are judged against the current tick.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "game/camera/CameraDirt.h"
#include "game/core/TimeManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class CameraDirtTest : public GameTest {
 protected:
  CameraDirt* MakeDirt(const char* name) {
    GameObject* go = scene.CreateObject(name);
    // The particle system goes on first, because CameraDirt looks for one as it is added and logs
    // an error without it.
    auto* particle = go->AddComponent<ParticleSystem>();
    particle->main.playOnAwake = false;
    particle->emission.enabled = false;
    return go->AddComponent<CameraDirt>();
  }
  static bool Dirty(const CameraDirt* dirt) { return dirt->particle()->isEmitting(); }
  // Advances game time in whole ticks, running due callbacks each tick.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest tick; a quotient of 173.99 would otherwise be cut to 173.
    const int ticks = static_cast<int>(seconds / Time::kTickSeconds + 0.5f);
    for (int i = 0; i < ticks; ++i) {
      Time::BeginTick(Time::kTickSeconds);
      TimeManager::UpdateEvents(Time::time());
    }
  }
  Scene scene;
};

TEST_F(CameraDirtTest, TheScreenStaysDirtyUntilTheDelayAfterTheLatestStrike) {
  CameraDirt* dirt = MakeDirt("Dirt");
  EXPECT_FALSE(Dirty(dirt));
  CameraDirt::ApplyEffect(3.0f);  // first strike at 0 s
  EXPECT_TRUE(Dirty(dirt));
  EXPECT_TRUE(dirt->particle()->isPlaying());
  Run(2.0f);
  CameraDirt::ApplyEffect(3.0f);  // second strike at 2 s
  Run(2.9f);                      // 4.9 s: past the first strike's clean-up
  // Had the first strike's callback at 3 s survived, the screen would be clean here.
  EXPECT_TRUE(Dirty(dirt));
  Run(0.2f);  // 5.1 s: 3 s after the second
  EXPECT_FALSE(Dirty(dirt));
}

TEST_F(CameraDirtTest, ZeroOrNegativeDelayCleansAtOnce) {
  CameraDirt* dirt = MakeDirt("Dirt");
  for (float delay : {0.0f, -1.0f}) {
    SCOPED_TRACE(delay);
    CameraDirt::ApplyEffect(delay);
    EXPECT_FALSE(Dirty(dirt));
  }
}

TEST_F(CameraDirtTest, EveryEnabledDirtFollowsTheSwitchAndADisabledOneMissesIt) {
  CameraDirt* a = MakeDirt("A");
  CameraDirt* b = MakeDirt("B");
  b->SetEnabled(false);
  CameraDirt::SetState(true);
  EXPECT_TRUE(Dirty(a));
  EXPECT_FALSE(Dirty(b));
  b->SetEnabled(true);
  EXPECT_FALSE(Dirty(b));  // the request came while it was off
  CameraDirt::SetState(false);
  EXPECT_FALSE(Dirty(a));
  // Enabling b again put it back on the list, once: a and b make 2.
  EXPECT_EQ(CameraDirt::OnChangeState.Count(), 2u);
}

TEST_F(CameraDirtTest, ARequestWithNoDirtOrNoEffectDoesNothing) {
  CameraDirt::SetState(true);  // nobody listens
  LogCapture log;
  GameObject* bare = scene.CreateObject("Bare");
  auto* dirt = bare->AddComponent<CameraDirt>();
  EXPECT_TRUE(log.ContainsError("no particle effect"));
  EXPECT_EQ(dirt->particle(), nullptr);
  CameraDirt::ApplyEffect(1.0f);
  // Runs past the 1 s delay, so the clean-up too meets a dirt with no particle system.
  Run(1.1f);
}

}  // namespace
}  // namespace updraft::game
