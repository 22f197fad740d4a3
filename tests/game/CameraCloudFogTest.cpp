/*
 * Puts a racer in a chosen state at a chosen height, calls the fog's Update by hand, then reads
 * back its flag and its two emitters. One call to Frame stands for one frame; the scene itself is
 * not ticked. The fog reaches the racer through the camera behaviour it is given, so cutting
 * either link must also turn it off. The test heights lie around the ceiling of 40 fixed in SetUp.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "game/camera/CameraBehaviour.h"
#include "game/camera/CameraCloudFog.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {
namespace {

using testing::GameTest;
using S = CharacterState;

class CameraCloudFogTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GameObject* go = scene.CreateObject("Main Camera");
    // Kept inactive until the fields are filled, so that the fog already has its camera link and
    // both emitters when it wakes.
    go->SetActive(false);
    follow = go->AddComponent<CameraBehaviour>();
    for (auto*& emitter : emitters) {
      emitter = scene.CreateObject("Fog", &go->transform())->AddComponent<ParticleSystem>();
      emitter->emission.enabled = true;  // authored on: creation forces it off
    }
    fog = go->AddComponent<CameraCloudFog>();
    fog->cameraBehaviour = follow;
    fog->particles = {emitters[0], emitters[1]};
    go->SetActive(true);
    racer = scene.CreateObject("Racer")->AddComponent<CharacterBehaviour>();
    racer->settings.maxFlyingHeight = 40.0f;
    follow->targetCharacter = racer;
  }
  void Frame(S state, float height) {
    racer->behaviourState = state;
    racer->transform().SetPosition(Vec3(0, height, 0));
    fog->Update();
  }
  bool Emitting() const { return emitters[0]->isEmitting() && emitters[1]->isEmitting(); }
  // Not the opposite of Emitting: with one emitter on and one off, both answer false.
  bool Quiet() const { return !emitters[0]->emission.enabled && !emitters[1]->emission.enabled; }

  Scene scene;
  CameraBehaviour* follow = nullptr;
  CameraCloudFog* fog = nullptr;
  CharacterBehaviour* racer = nullptr;
  ParticleSystem* emitters[2] = {};
};

TEST_F(CameraCloudFogTest, FogWhileFlyingAboveTheCeilingOnly) {
  EXPECT_FALSE(fog->activeFog);
  EXPECT_TRUE(Quiet());
  struct Step {
    S state;
    float height;
    bool fog;
  };
  // With the ceiling at 40, 39.5 must switch the fog off again, so there is no margin below it.
  // Landing, Die and TakeOff keep it off even at 45 or 60.
  for (Step step : {Step{S::Flying, 39.0f, false}, Step{S::Flying, 41.0f, true}, Step{S::Flying, 39.5f, false},
                    Step{S::Flying, 45.0f, true}, Step{S::Landing, 45.0f, false}, Step{S::Flying, 45.0f, true},
                    Step{S::Die, 45.0f, false}, Step{S::Landing, 60.0f, false}, Step{S::TakeOff, 60.0f, false}}) {
    SCOPED_TRACE(static_cast<int>(step.state) * 1000 + static_cast<int>(step.height));
    Frame(step.state, step.height);
    EXPECT_EQ(fog->activeFog, step.fog);
    EXPECT_EQ(step.fog ? Emitting() : Quiet(), true);
  }
}

TEST_F(CameraCloudFogTest, EmittersAreSwitchedOnlyWhenTheFogChanges) {
  Frame(S::Flying, 50.0f);
  ASSERT_TRUE(Emitting());
  // Left alone while the fog stays on: no restart, no switch.
  emitters[1]->emission.enabled = false;
  // Two markers: a repeated switch would turn emitter 1 back on, and a restart would lose the 0.5
  // s added to emitter 0.
  const float before = emitters[0]->elapsed();
  emitters[0]->Simulate(0.5f);
  Frame(S::Flying, 55.0f);
  EXPECT_FALSE(emitters[1]->emission.enabled);
  EXPECT_FLOAT_EQ(emitters[0]->elapsed(), before + 0.5f);
  // Switching off stops new particles; those out live on.
  emitters[0]->Emit(3);
  Frame(S::Flying, 10.0f);
  EXPECT_TRUE(Quiet());
  EXPECT_GE(emitters[0]->particleCount(), 3);
}

TEST_F(CameraCloudFogTest, NoCameraOrNoRacerCountsAsNotFlying) {
  Frame(S::Flying, 50.0f);
  ASSERT_TRUE(fog->activeFog);
  // The racer is still Flying at 50, so only the missing link can end the fog.
  follow->targetCharacter = {};
  fog->Update();
  EXPECT_FALSE(fog->activeFog);
  follow->targetCharacter = racer;
  Frame(S::Flying, 50.0f);
  ASSERT_TRUE(fog->activeFog);
  fog->cameraBehaviour = {};
  fog->Update();
  EXPECT_FALSE(fog->activeFog);
}

}  // namespace
}  // namespace updraft::game
