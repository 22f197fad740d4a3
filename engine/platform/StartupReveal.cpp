/*
 * Holds the 3D world back while the screens appear, then fades it in under a veil. AfterFrame,
 * called once per presented frame, drives the steps from hidden to veiled to done.
 */
#include "engine/platform/StartupReveal.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"

namespace updraft {

StartupReveal::StartupReveal(Scene& scene, float fadeSeconds) : scene_(scene), fade_(std::max(fadeSeconds, 0.0f)) {
  hidden_ = scene_.GetSystem<UISystem>() != nullptr;
  RenderSystem::Of(scene_).SetWorldShown(!hidden_);
}

bool StartupReveal::FirstPictureShows() {
  UISystem* ui = scene_.GetSystem<UISystem>();
  if (!hidden_ || !ui) return true;
  ui->Layout();
  ui->BuildDrawList();
  return ui->screenQuadCount() > 0;
}

void StartupReveal::AfterFrame(float seconds, bool screensDrew) {
  ++frames_;
  RenderSystem& render = RenderSystem::Of(scene_);
  UISystem* ui = scene_.GetSystem<UISystem>();
  // Taken before the changes below, so it describes the frame just presented, not the next.
  whole_ = render.worldShown() && (!ui || ui->veil().a <= 0.0f);
  if (hidden_) {
    if (!screensDrew && frames_ < kMostHiddenFrames) return;
    // The next frame draws the world (its programs readied) under the whole
    // veil; it lifts from the frame after.
    hidden_ = false;
    render.SetWorldShown(true);
    veil_ = fade_ > 0.0f ? 1.0f : 0.0f;
  } else if (veil_ > 0.0f) {
    // veil_ is above 0 only when fade_ is, so this never divides by zero; with a 0.2 s fade, a
    // 1/60 s step takes off about 0.083.
    veil_ = std::max(veil_ - seconds / fade_, 0.0f);
  } else {
    return;
  }
  if (ui) {
    Color c = RenderSystem::BackdropColor(render.ViewCamera(scene_));
    c.a = veil_;
    ui->SetVeil(c);
  }
}

}  // namespace updraft
