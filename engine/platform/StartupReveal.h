#pragma once
// The order a start shows the game in: the screens first, the world behind
// them a few frames later.
//
// Building the 3D world's shader programs is most of a start's first frame on
// a software rasteriser and on a driver with nothing cached, and the screens
// need none of them. So a scene with screens starts with the world not drawn
// (RenderSystem::SetWorldShown): its frames are the backdrop colour with the
// screens over it. The frame after the screens first draw something (or the
// third frame, if they never do), the world is drawn, under a veil of the
// backdrop colour over the whole screen (UISystem::SetVeil) that lifts over
// fadeSeconds, so the world fades in from the backdrop rather than popping in.
// The scene is whole from its first tick: only what is drawn waits, so a race
// started at any moment is the same race.
#include "engine/core/Scene.h"

namespace updraft {

class StartupReveal {
 public:
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr int kMostHiddenFrames = 3;

  // Call once the scene is loaded, before its first frame. A scene without
  // screens shows its world from the first frame.
  explicit StartupReveal(Scene& scene, float fadeSeconds = kFadeSeconds);

  // Whether the first frame's picture, its state final but not yet drawn,
  // shows the player something: with the world not yet drawn, whether the
  // screens have anything on them (lays them out). The screens' show
  // animations start on the first tick, and one that fades in from nothing
  // shows nothing on it: the window loop then draws the next tick as the
  // first picture (AppLoop::firstPictureShows).
  bool FirstPictureShows();

  // After each presented frame: `seconds` of game time it stepped, whether
  // its screens drew anything.
  void AfterFrame(float seconds, bool screensDrew);

  // Whether the last presented frame showed the world with no veil over it.
  bool worldWhole() const { return whole_; }
  // Frames presented so far.
  int frames() const { return frames_; }

 private:
  Scene& scene_;
  float fade_;
  bool hidden_ = false;
  bool whole_ = false;
  float veil_ = 0.0f;
  int frames_ = 0;
};

}  // namespace updraft
