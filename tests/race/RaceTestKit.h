#pragma once
// Shared set-up for the race tests: a fresh game per test, a racer built in
// code, level settings chosen by the test, and a clock driven tick by tick.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/io/SceneFile.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/GameComponents.h"
#include "game/level/LevelManager.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game::testing_kit {

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFresh();
  }
  // A clean process state and an empty active scene, as the game starts.
  void StartFresh() {
    StaticState::ResetAll();
    PrepareGameRuntime();
    scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
  }
  void TearDown() override {
    scene.reset();
    StaticState::ResetAll();
  }

  // Level settings as the test wants them, without reading any asset.
  static LevelSettingsData& UseLevelSettings(int lines) {
    LevelManager::hasInitialize = true;
    LevelManager::settings = LevelSettingsData{};
    LevelManager::settings.gameplayLines.resize(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) LevelManager::settings.gameplayLines[static_cast<size_t>(i)].depth = 4.0f * i;
    LevelManager::settings.gameplaySettings.maxFlyingHeight = 100.0f;
    LevelManager::settings.gameplaySettings.maxLandingFlyingHeight = 100.0f;
    return LevelManager::settings;
  }

  // A racer like the template's: a weightless body with a capsule, on the
  // default layer, turned to face +x.
  CharacterBehaviour* MakeRacer(const char* name = "Racer") {
    GameObject* go = scene->CreateObject(name);
    go->tag = "Player";
    go->transform().SetLocalRotation(math::Euler(0.0f, 90.0f, 0.0f));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto* col = go->AddComponent<CapsuleCollider>();
    auto* racer = go->AddComponent<CharacterBehaviour>();
    racer->body = rb;
    racer->bodyCollider = col;
    racer->Initialize();
    return racer;
  }

  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) scene->Tick(Time::kTickSeconds, false);
  }
  // Ticks until `seconds` of game time have passed.
  void TickFor(float seconds) { Tick(static_cast<int>(seconds / Time::kTickSeconds + 0.5f)); }

  std::unique_ptr<Scene> scene;
};

}  // namespace updraft::game::testing_kit
