/*
 * Gives level tests a world made entirely in code. Templates are created in one scene and the
 * constructor builds into another, while the manager's static settings, catalogue and speed table
 * are filled in directly. SetUp marks the manager as initialized, so the values a test writes
 * aren't replaced by a load. A test picks lines, templates and a level, bakes through the
 * constructor and calls Tick for whatever happens over frames.
 */
#pragma once
// Shared set-up for the level-world tests: a scene to build into, a store of
// templates made in code, level settings and a speed table chosen by the test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/AirstripRegion.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CoinBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelNode.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game::testing {

class LevelWorldTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    templates.isTemplateStore = true;
    Scene::SetActive(&scene);
    LevelManager::hasInitialize = true;
    // Static settings outlive a test, so they are blanked here before a test adds its own.
    LevelManager::settings = LevelSettingsData{};
    UseBaseSpeed(5.0f);
  }
  void TearDown() override {
    // The scene is a member and dies with the fixture, so the active pointer is cleared first.
    Scene::SetActive(nullptr);
    GameTest::TearDown();
  }

  static void UseBaseSpeed(float speed) {
    UpgradeManager::isInitialized = true;
    // Replaces the whole table with a single entry.
    UpgradeManager::settingsData.speed = {{0, speed}};
  }
  static LevelSettingsData& UseLines(std::initializer_list<float> depths) {
    // Clearing first makes a call replace the lines; an empty list leaves none.
    LevelManager::settings.gameplayLines.clear();
    for (float d : depths) LevelManager::settings.gameplayLines.push_back({d});
    return LevelManager::settings;
  }
  // The catalogue holds exactly this level, as level number 0.
  static void UseLevel(const LevelData& level) { LevelManager::levels = LevelManager::LevelMap{{0, {level}}}; }

  // A node template with ring points at these local positions.
  LevelNode* MakeNodeTemplate(const std::string& name, std::initializer_list<Vec3> ringPoints = {}) {
    GameObject* go = templates.CreateObject(name);
    auto* node = go->AddComponent<LevelNode>();
    int i = 0;
    for (Vec3 p : ringPoints) {
      GameObject* point = templates.CreateObject("Ring Point " + std::to_string(i++), &go->transform());
      point->transform().SetLocalPosition(p);
      // Points are stored in the order given, which is the order rings are later built in.
      node->floatingPoints.emplace_back(&point->transform());
    }
    return node;
  }
  template <class T>
  T* MakeTemplate(const std::string& name) {
    return templates.CreateObject(name)->AddComponent<T>();
  }
  // A strip whose entry lies at `enter` and exit at `exit` (local), with a
  // region template and holder when asked.
  AirstripBehaviour* MakeAirstripTemplate(Vec3 enter = {0, 1, 0}, Vec3 exit = {60, 1, 0}, bool withRegions = true) {
    GameObject* go = templates.CreateObject("Airstrip");
    auto* strip = go->AddComponent<AirstripBehaviour>();
    GameObject* in = templates.CreateObject("Enter", &go->transform());
    in->transform().SetLocalPosition(enter);
    GameObject* out = templates.CreateObject("Exit", &go->transform());
    out->transform().SetLocalPosition(exit);
    strip->enterTransform = &in->transform();
    strip->exitTransform = &out->transform();
    if (withRegions) {
      GameObject* holder = templates.CreateObject("Regions", &go->transform());
      // The holder is raised to the entry's height, so regions lie level with it.
      holder->transform().SetLocalPosition({0, enter.y, 0});
      strip->regionHolder = holder;
      strip->regionModel = MakeTemplate<AirstripRegion>("Region");
      // Two entries, hence the two regions a built strip shows.
      strip->regionsSettings = {{AirstripRegionType::Bad, 20}, {AirstripRegionType::Perfect, 20}};
    }
    return strip;
  }

  // Nodes and collectables get separate holders, so a test can count the children of one without
  // the other.
  LevelConstructor* MakeConstructor(Vec3 holderPosition = {0, 0, 0}) {
    GameObject* go = scene.CreateObject("Level");
    auto* constructor = go->AddComponent<LevelConstructor>();
    GameObject* holder = scene.CreateObject("Level Holder", &go->transform());
    holder->transform().SetPosition(holderPosition);
    constructor->levelHolder = holder;
    constructor->collectableHolder = scene.CreateObject("Collectables", &go->transform());
    return constructor;
  }

  void Tick(int ticks = 1) {
    // Fixed steps of 1/60 s keep runs repeatable. Destroyed objects leave, and pending coins
    // arrive, as these frames pass.
    for (int i = 0; i < ticks; ++i) scene.Tick(1.0f / 60.0f, false);
  }

  // Declared before the scene and so destroyed after it: templates outlive the copies made from
  // them.
  Scene templates;
  Scene scene;
};

}  // namespace updraft::game::testing
