/*
 * Gives UI tests a fresh scene with one canvas on a 1080 x 1920 screen, and short ways to fill and
 * drive it. SetUp resets the static state and registers the components before anything is created.
 * Tests then hang elements under the canvas, and either lay out and draw through the UI system or
 * step the scene with ticks and taps. A derived fixture that overrides SetUp or TearDown must call
 * the one here as well.
 */
#pragma once
// Builds small UI trees in code for the UI tests.
#include <gtest/gtest.h>

#include "engine/anim/Anim.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/SceneFile.h"
#include "engine/ui/UI.h"

namespace updraft::uitest {

class UIFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    RegisterCoreComponents();
    RegisterAnimComponents();
    RegisterUIComponents();
    ui = &scene.GetOrAddSystem<UISystem>();
    ui->SetScreenSize(Vec2(1080, 1920));
    root = scene.CreateObject("Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  void TearDown() override { StaticState::ResetAll(); }

  RectTransform* Element(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                         Vec2 size, Vec2 pivot = Vec2(0.5f)) {
    // A null parent means the canvas object, so top-level elements need no lookup.
    GameObject* go = scene.CreateObject(name, &(parent ? parent : root)->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    rt->pivot = pivot;
    return rt;
  }
  // A centred box of `size` at `position` from its parent's centre.
  RectTransform* Box(const char* name, GameObject* parent, Vec2 position, Vec2 size) {
    // Both anchors sit on one point, so the parent's size adds nothing and sizeDelta is the full
    // size.
    return Element(name, parent, Vec2(0.5f), Vec2(0.5f), position, size);
  }
  Image* BoxImage(const char* name, GameObject* parent, Vec2 position, Vec2 size, Color c = Color(1)) {
    auto* img = Box(name, parent, position, size)->gameObject().AddComponent<Image>();
    img->color = c;
    return img;
  }
  void Tick() { scene.Tick(Time::kTickSeconds, false); }
  // A tap: down on one tick, up on the next.
  void Tap(Vec2 down, Vec2 up) {
    // Input is reported before the tick that should see it. Different points for down and up make
    // a release away from the press.
    Input::ReportPress(down);
    Tick();
    Input::ReportRelease(up);
    Tick();
  }
  void Tap(Vec2 at) { Tap(at, at); }

  // Owns the objects that the pointers below refer to. As a member it outlives TearDown, so the
  // static reset there runs while the scene still exists.
  Scene scene;
  UISystem* ui = nullptr;
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;
};

// Takes two corners, not a position and a size, and allows 0.01 of rounding per coordinate.
inline void ExpectRect(const UIRect& r, Vec2 min, Vec2 max, const std::string& what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-2) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-2) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-2) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-2) << what;
}

}  // namespace updraft::uitest
