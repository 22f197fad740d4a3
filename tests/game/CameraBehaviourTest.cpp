/*
 * Steps a CameraBehaviour by hand through UpdateBehaviour and checks where the camera stands and
 * looks, its field of view and its victory effect. Racers are entered in the static
 * GameplayManager::players; with no targetCharacter, an update binds the racer at playerTarget and
 * cuts straight to its framing. Later updates glide by snap speed times frame time, while the
 * bound racer's events change the framing and the zoom. A test that depends on such an event
 * therefore updates once before raising it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/camera/CameraBehaviour.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/core/PlayerData.h"
#include "game/level/FloorBehaviour.h"

namespace updraft::game {
namespace {

using testing::GameTest;
using S = CharacterState;

// The default snap of 100 makes a glide finish in one 60 Hz frame, since 100 / 60 is more than 1.
// Tests about the choice of framing can then check the final position at once; tests about gliding
// or cutting pass a lower snap.
CameraSettings Framing(std::vector<S> states, Vec3 position, Vec3 look = Vec3(10, 0, 0), float snap = 100.0f) {
  CameraSettings f;
  f.characterBehaviours = std::move(states);
  f.target.positionOffset = position;
  f.target.lookOffset = look;
  f.behaviour.positionSnapSpeed = snap;
  f.behaviour.rotationSnapSpeed = snap;
  return f;
}

bool Near(Vec3 a, Vec3 b, float eps = 1e-3f) { return glm::length(a - b) < eps; }

class CameraBehaviourTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Authored while inactive, so it wakes with its fields set.
    GameObject* go = scene.CreateObject("Main Camera");
    go->SetActive(false);
    camera = go->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    victory = scene.CreateObject("Victory", &go->transform());
    follow = go->AddComponent<CameraBehaviour>();
    follow->victoryVfx = victory;
    go->SetActive(true);
    // AddRacer dereferences this optional, so the list must exist before any racer is entered.
    GameplayManager::players.emplace();
  }
  // A racer standing at `position` in `state`, entered in the race.
  CharacterBehaviour* AddRacer(Vec3 position, S state = S::Idle) {
    GameObject* go = scene.CreateObject("Racer");
    go->transform().SetPosition(position);
    auto* racer = go->AddComponent<CharacterBehaviour>();
    racer->behaviourState = state;
    // The order of the calls gives the index: the first racer added is the one at index 0.
    GameplayManager::players->push_back(std::make_shared<PlayerData>(racer));
    return racer;
  }
  // Sets the field before raising the event, so a camera that binds later and reads the state, and
  // one already bound and listening, both see the same value.
  static void Enter(CharacterBehaviour* racer, S state) {
    racer->behaviourState = state;
    racer->OnChangeBehaviour.Raise(state);
  }
  Vec3 Position() const { return follow->transform().position(); }

  Scene scene;
  Camera* camera = nullptr;
  CameraBehaviour* follow = nullptr;
  GameObject* victory = nullptr;
};

TEST_F(CameraBehaviourTest, TheFirstFramingListingAStateWinsAndAnUnlistedStateKeepsThePrevious) {
  const Vec3 a(-5, 2, 0), b(-9, 4, 0), run(-3, 1, 0);
  // Flying is listed twice with different offsets, so only the order of the settings can decide
  // for the first. The framing with no states must not act as a fallback; its height of 50 would
  // show if it did.
  follow->settings = {Framing({S::Flying, S::Landing}, a), Framing({S::Flying}, b), Framing({}, Vec3(0, 50, 0)),
                      Framing({S::Running}, run)};
  CharacterBehaviour* racer = AddRacer(Vec3(0, 10, 0), S::Running);
  struct Step {
    S state;
    Vec3 offset;
  };
  // Die comes after Flying and Celebration after Landing; neither is listed, so both must keep the
  // offset already in use.
  for (Step step : {Step{S::Running, run}, Step{S::Flying, a}, Step{S::Die, a}, Step{S::Landing, a},
                    Step{S::Celebration, a}, Step{S::Running, run}}) {
    SCOPED_TRACE(static_cast<int>(step.state));
    Enter(racer, step.state);
    follow->UpdateBehaviour(1.0f / 60.0f);
    EXPECT_TRUE(Near(follow->targetSettings->positionOffset, step.offset));
    EXPECT_TRUE(Near(Position(), Vec3(0, 10, 0) + step.offset));
  }
}

TEST_F(CameraBehaviourTest, NoFramingYetOrNobodyToFollowLeavesTheCameraStandingStill) {
  follow->transform().SetPosition(Vec3(1, 2, 3));
  follow->settings = {Framing({S::Flying}, Vec3(-5, 2, 0))};
  AddRacer(Vec3(0, 10, 0), S::Idle);  // no framing lists Idle
  follow->UpdateBehaviour(0.1f);
  EXPECT_TRUE(Near(Position(), Vec3(1, 2, 3)));
  // The racer is bound even though no framing was found, so a later change of state can still
  // supply one.
  EXPECT_TRUE(follow->targetCharacter);
  // With one racer in the list, -1 lies before it, 1 is the first index past the end and 7 is far
  // beyond.
  for (int32_t index : {-1, 1, 7}) {
    SCOPED_TRACE(index);
    // Cleared so that the update has to look the racer up again by index; a bound target would
    // hide the bad index.
    follow->targetCharacter = {};
    follow->playerTarget = index;
    follow->UpdateBehaviour(0.1f);
    EXPECT_FALSE(follow->targetCharacter);
    EXPECT_TRUE(Near(Position(), Vec3(1, 2, 3)));
  }
}

// A run that draws nothing (the simulator's races) needs no framing: the
// camera keeps following its racer's state but does not move after it.
TEST_F(CameraBehaviourTest, ARunThatDrawsNothingDoesNotMoveTheCamera) {
  follow->settings = {Framing({S::Flying}, Vec3(-5, 2, 0)), Framing({S::Landing}, Vec3(-9, 4, 0))};
  CharacterBehaviour* racer = AddRacer(Vec3(0, 10, 0), S::Flying);
  follow->UpdateBehaviour(1.0f / 60.0f);  // binds and cuts to the framing
  const Vec3 bound = Position();
  RenderSystem::SetEffectsStepped(false);
  // The racer moves and changes state together, so a camera that followed either one would leave
  // its bound position.
  racer->transform().SetPosition(Vec3(40, 10, 0));
  Enter(racer, S::Landing);
  follow->UpdateBehaviour(1.0f / 60.0f);
  EXPECT_TRUE(Near(follow->targetSettings->positionOffset, Vec3(-9, 4, 0))) << "the framing still follows";
  EXPECT_TRUE(Near(Position(), bound)) << "but the camera stays";
  RenderSystem::SetEffectsStepped(true);
  follow->UpdateBehaviour(1.0f / 60.0f);
  EXPECT_FALSE(Near(Position(), bound));
}

TEST_F(CameraBehaviourTest, TheOffsetGlidesBetweenFramingsAtSnapSpeedTimesFrameTime) {
  const Vec3 run(-4, 0, 0), fly(-8, 0, 0);
  struct Case {
    float snap, dt;
    float expectedLength;  // of the offset after one frame of Flying
  };
  // The offset grows from length 4 to 8 by snap times dt, capped at 1. 30 / 30 is 1 and arrives;
  // 90 / 60 is 1.5 and must not overshoot 8; 15 / 60 is 0.25, giving 4 + 0.25 * 4 = 5.
  for (Case c : {Case{30.0f, 1.0f / 30.0f, 8.0f}, Case{90.0f, 1.0f / 60.0f, 8.0f}, Case{15.0f, 1.0f / 60.0f, 5.0f}}) {
    SCOPED_TRACE(c.snap);
    StaticState::ResetAll();
    // Gives each case an empty list, so its new racer is at index 0.
    GameplayManager::players.emplace();
    // Unbinding makes the next update cut to the Running offset. Without the cut, the slow case
    // would not start its glide from the full length of 4.
    follow->targetCharacter = {};
    follow->settings = {Framing({S::Running}, run, Vec3(10, 0, 0), c.snap), Framing({S::Flying}, fly, Vec3(10, 0, 0), c.snap)};
    CharacterBehaviour* racer = AddRacer(Vec3(0, 20, 0), S::Running);
    follow->UpdateBehaviour(c.dt);
    Enter(racer, S::Flying);
    follow->UpdateBehaviour(c.dt);
    EXPECT_NEAR(glm::length(follow->targetOffset), c.expectedLength, 1e-3f);
    scene.Destroy(&racer->gameObject());
  }
}

TEST_F(CameraBehaviourTest, TheFloorGuardHoldsTheCameraAtBasePlusMinimumLookingAtTheLookPoint) {
  FloorBehaviour::depthZero = -2.0f;
  follow->minFloorDistance = 3.0f;
  // The framing asks for a height of 3 - 20 = -17, far below the floor guard.
  follow->settings = {Framing({S::Flying}, Vec3(-6, -20, 0), Vec3(8, 0, 0))};
  AddRacer(Vec3(0, 3, 0), S::Flying);
  follow->UpdateBehaviour(1.0f);
  // The guard is depthZero plus minFloorDistance: -2 + 3 = 1. Only the height is lifted to it; x
  // keeps the framing's -6.
  EXPECT_FLOAT_EQ(follow->MaxDepth(), 1.0f);
  EXPECT_FLOAT_EQ(Position().y, 1.0f);
  EXPECT_FLOAT_EQ(Position().x, -6.0f);
  // The direction is taken from the lifted position, giving (14, 2, 0) before normalizing. Aiming
  // from the unguarded position would tilt the camera steeply upwards.
  const Vec3 toLook = glm::normalize(Vec3(8, 3, 0) - Position());
  EXPECT_TRUE(Near(follow->transform().forward(), toLook)) << follow->transform().forward().y;
}

TEST_F(CameraBehaviourTest, ALookPointOnTheCameraKeepsThePreviousRotation) {
  // The second framing has equal position and look offsets, so the direction to look in has zero
  // length and cannot be normalized. The rotation from the first framing, along (8, 0, 0) - (-6,
  // 2, 0) = (14, -2, 0), has to stay.
  follow->settings = {Framing({S::Running}, Vec3(-6, 2, 0), Vec3(8, 0, 0)), Framing({S::Flying}, Vec3(-6, 2, 0), Vec3(-6, 2, 0))};
  CharacterBehaviour* racer = AddRacer(Vec3(0, 10, 0), S::Running);
  follow->UpdateBehaviour(1.0f);
  const Quat before = follow->transform().rotation();
  Enter(racer, S::Flying);
  follow->UpdateBehaviour(1.0f);
  EXPECT_LT(math::Angle(follow->transform().rotation(), before), 1e-3f);
  EXPECT_TRUE(Near(follow->transform().forward(), glm::normalize(Vec3(14, -2, 0))));
}

TEST_F(CameraBehaviourTest, BoostWidensTheViewTowardTheZoomOutField) {
  struct Case {
    float progress, target;
  };
  // The target runs from the camera's 60 to a zoom-out field of 110: at 0.5 it is 60 + 0.5 * 50 =
  // 85. Progress outside 0 to 1 is clamped, so 2 gives 110 and -1 gives 60.
  for (Case c : {Case{0.5f, 85.0f}, Case{0.0f, 60.0f}, Case{1.0f, 110.0f}, Case{2.0f, 110.0f}, Case{-1.0f, 60.0f}}) {
    follow->UpdateZoomOut(c.progress);
    EXPECT_FLOAT_EQ(follow->fieldOfViewTarget, c.target) << c.progress;
  }
  // The racer reports its boost; the field of view moves by the zoom rate.
  follow->zoomOutSpeed = 6.0f;
  follow->settings = {Framing({S::Flying}, Vec3(-6, 2, 0))};
  CharacterBehaviour* racer = AddRacer(Vec3(0, 10, 0), S::Flying);
  // A zero-length frame binds the racer without moving the field of view, so the boost raised next
  // is heard and the change starts from exactly 60.
  follow->UpdateBehaviour(0.0f);
  racer->OnUpdateBoost.Raise(0.5f);
  // The boost sets the target to 85 and the rate gives 6 / 12 = 0.5, so the field goes halfway
  // from 60, to 72.5.
  follow->UpdateBehaviour(1.0f / 12.0f);  // t = 0.5
  EXPECT_FLOAT_EQ(camera->fieldOfView, 72.5f);
}

TEST_F(CameraBehaviourTest, VictoryEffectForAFirstPlaceOnTheLeastRegionOrBetterUntilTheNextRace) {
  EXPECT_FALSE(victory->activeSelf());
  using R = AirstripRegionType;
  struct Case {
    int32_t placing;
    R region;
    bool shown;
  };
  // Only first place on Perfect passes with the default vfxLandingRegion; placing 1 on Perfect
  // shows that the region alone is not enough.
  for (Case c : {Case{0, R::Good, false}, Case{1, R::Perfect, false}, Case{0, R::Bad, false}, Case{0, R::Perfect, true}}) {
    SCOPED_TRACE(static_cast<int>(c.region) * 10 + c.placing);
    GameplayManager::OnGameover.Raise(c.placing, 100, c.region);
    EXPECT_EQ(victory->activeSelf(), c.shown);
    // Running must leave the effect as it is; only the return to Home_Waiting hides it.
    GameplayManager::OnChangeState.Raise(GameplayState::Running);
    EXPECT_EQ(victory->activeSelf(), c.shown);
    GameplayManager::OnChangeState.Raise(GameplayState::Home_Waiting);
    EXPECT_FALSE(victory->activeSelf());
  }
  // Lowering the least region to Good lets a Good landing pass, so the comparison includes the
  // limit itself.
  follow->vfxLandingRegion = R::Good;
  GameplayManager::OnGameover.Raise(0, 100, R::Good);
  EXPECT_TRUE(victory->activeSelf());
  follow->victoryVfx = {};
  follow->SetVictoryVfx(false);  // no effect: nothing to do
}

TEST_F(CameraBehaviourTest, ANewRaceCutsToTheNewRacersFramingInsteadOfFlyingBack) {
  // With a snap of 1, a 60 Hz frame covers only a sixtieth of the way, so a camera that glided
  // instead of cutting would still be near x = 900.
  follow->settings = {Framing({S::Idle}, Vec3(-10, 5, -6), Vec3(8, 0, 4), 1.0f),
                      Framing({S::Celebration}, Vec3(4, 1, -3), Vec3(0, 1, 0), 1.0f)};
  CharacterBehaviour* old = AddRacer(Vec3(900, 0, 0), S::Celebration);
  follow->UpdateBehaviour(1.0f / 60.0f);
  // The race is rebuilt: the old racer goes, the new one waits at the start.
  scene.Destroy(&old->gameObject());
  // Emptying the list puts the new racer at index 0, where the camera looks once its old target is
  // gone.
  GameplayManager::players->clear();
  AddRacer(Vec3(-40, 30, 0), S::Idle);
  follow->UpdateBehaviour(1.0f / 60.0f);
  // The new racer's position plus the Idle offset: -40 - 10, 30 + 5 and 0 - 6. The forward check
  // uses look minus position offset, (8, 0, 4) - (-10, 5, -6) = (18, -5, 10), so the rotation has
  // to cut as well.
  EXPECT_TRUE(Near(Position(), Vec3(-50, 35, -6)));
  EXPECT_TRUE(Near(follow->transform().forward(), glm::normalize(Vec3(18, -5, 10))));
}

}  // namespace
}  // namespace updraft::game
