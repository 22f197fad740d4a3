#pragma once
// A fresh game per test with a canvas and an event system built in code,
// for the screens' tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/PreferenceStore.h"
#include "engine/ui/UI.h"
#include "game/GameComponents.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game::screens_test {

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    PreferenceStore::DeleteKey(UserData::databaseKey);
    PrepareGameRuntime();
    scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
    ui = &scene->GetOrAddSystem<UISystem>();
    ui->SetScreenSize(Vec2(1080, 1920));
    Input::SetScreenSize(Vec2(1080, 1920));
    canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    scene.reset();
    PreferenceStore::DeleteKey(UserData::databaseKey);
    StaticState::ResetAll();
  }

  GameObject* Object(const char* name, GameObject* parent = nullptr) {
    GameObject* go = scene->CreateObject(name, &(parent ? parent : canvas)->transform());
    go->AddComponent<RectTransform>();
    return go;
  }
  // A full-screen UI object with a component of type T and a child holding its visuals.
  template <class T>
  T* Screen(const char* name) {
    GameObject* go = Object(name);
    RectTransform::Of(*go)->Stretch();
    auto* screen = go->AddComponent<T>();
    GameObject* content = Object("Content", go);
    RectTransform::Of(*content)->Stretch();
    screen->screenContent = content;
    return screen;
  }
  Text* AddText(const char* name, GameObject* parent) { return Object(name, parent)->AddComponent<Text>(); }
  // A 400 x 160 button at `position` from the centre of its parent.
  Button* AddButton(const char* name, GameObject* parent, Vec2 position) {
    GameObject* go = Object(name, parent);
    auto* rt = RectTransform::Of(*go);
    rt->anchoredPosition = position;
    rt->sizeDelta = Vec2(400, 160);
    go->AddComponent<Image>();
    return go->AddComponent<Button>();
  }
  void AddEventSystem() { scene->CreateObject("Event System")->AddComponent<EventSystem>(); }

  // Upgrade tables of the given sizes: row i costs 10 i.
  static void UseTables(int speedRows, int boostRows, int offlineRows) {
    UpgradeManager::isInitialized = true;
    UpgradeData data;
    for (int i = 0; i < speedRows; ++i) data.speed.push_back({10 * i, 20.0f + static_cast<float>(i)});
    for (int i = 0; i < boostRows; ++i) data.boost.push_back({10 * i, 30.0f + static_cast<float>(i)});
    for (int i = 0; i < offlineRows; ++i) data.offlineEarning.push_back({10 * i, 60.0f, 600.0f, 10.0f + i});
    UpgradeManager::settingsData = data;
  }

  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) scene->Tick(Time::kTickSeconds, false);
  }
  // A real tap through the event system at a point in screen pixels.
  void Tap(Vec2 at) {
    Input::ReportPress(at);
    Tick();
    Input::ReportRelease(at);
    Tick();
  }
  Vec2 CentreOf(Component* c) {
    ui->Layout();
    return RectTransform::Of(c->gameObject())->screenRect().center();
  }

  std::unique_ptr<Scene> scene;
  UISystem* ui = nullptr;
  GameObject* canvas = nullptr;
};

}  // namespace updraft::game::screens_test
