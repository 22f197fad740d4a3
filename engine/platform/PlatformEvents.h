#pragma once
// SDL events into engine terms:
//   pointer   the left mouse button or the first finger becomes the primary
//             pointer (Input::ReportPress/Release/Move) in drawable pixels
//             from the bottom left; the mouse events SDL synthesises from
//             touches (SDL_TOUCH_MOUSEID) are ignored so a tap counts once
//   pause     minimising, losing focus and going to the background (a hidden
//             browser tab counts as that) pause the app; it resumes once
//             none of them holds. Listeners hear each
//             change once (a minimise that also drops focus is one pause)
//   quit      closing the window or quitting, once
//   keys      F1 toggles the frame-time line; F2, F3 and ` go to Input
//             (the game's developer overlay listens to F3)
#include <SDL2/SDL.h>

#include "engine/core/Math.h"

namespace updraft {

class PlatformListener {
 public:
  virtual ~PlatformListener() = default;
  virtual void OnPause(bool paused) {}
  virtual void OnQuit() {}
  // The window's size in screen points changed.
  virtual void OnResize(int width, int height) {}
  virtual void OnToggleStats() {}
};

class EventTranslator {
 public:
  // Window size in points (mouse coordinates) and in drawable pixels; also
  // tells Input the screen size.
  void SetSize(int pointWidth, int pointHeight, int pixelWidth, int pixelHeight);
  void Handle(const SDL_Event& e, PlatformListener& listener);

  bool paused() const { return minimized_ || unfocused_ || background_; }
  // Minimised or in the background: nothing is shown, so nothing need run.
  bool suspended() const { return minimized_ || background_; }
  bool quitRequested() const { return quit_; }
  Vec2 MouseToPixels(int x, int y) const;
  Vec2 FingerToPixels(float x, float y) const;

 private:
  void SetReason(bool& reason, bool value, PlatformListener& l);

  int pointW_ = 540, pointH_ = 960, pixelW_ = 540, pixelH_ = 960;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  bool minimized_ = false, unfocused_ = false, background_ = false;
  bool quit_ = false;
};

}  // namespace updraft
