/*
 * Turns SDL events into pointer and key reports to Input and into listener calls for pause, quit,
 * resize and statistics. The pointer cases convert positions with the sizes last given to SetSize,
 * so it has to be called again when the window changes size, or presses land in the wrong place.
 * Mouse and finger share one primary pointer: whichever presses first holds it until its own
 * release.
 */
#include "engine/platform/PlatformEvents.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace updraft {

void EventTranslator::SetSize(int pointWidth, int pointHeight, int pixelWidth, int pixelHeight) {
  // At least 1, because MouseToPixels divides by the point sizes.
  pointW_ = std::max(pointWidth, 1);
  pointH_ = std::max(pointHeight, 1);
  pixelW_ = std::max(pixelWidth, 1);
  pixelH_ = std::max(pixelHeight, 1);
  Input::SetScreenSize(Vec2(pixelW_, pixelH_));
}

Vec2 EventTranslator::MouseToPixels(int x, int y) const {
  float sx = float(pixelW_) / float(pointW_), sy = float(pixelH_) / float(pointH_);
  float px = math::Clamp(x * sx, 0.0f, float(pixelW_ - 1));
  // SDL counts y down from the top, Input up from the bottom. With 540x960 points on 1080x1920
  // pixels, y = 100 gives 1919 - 200 = 1719.
  float py = math::Clamp(float(pixelH_ - 1) - y * sy, 0.0f, float(pixelH_ - 1));
  return {px, py};
}

Vec2 EventTranslator::FingerToPixels(float x, float y) const {
  float px = math::Clamp(x * pixelW_, 0.0f, float(pixelW_ - 1));
  // Finger positions come as fractions of the window, so the point size plays no part; y = 1 at
  // 1920 pixels gives -1, clamped to 0.
  float py = math::Clamp(float(pixelH_ - 1) - y * pixelH_, 0.0f, float(pixelH_ - 1));
  return {px, py};
}

void EventTranslator::SetReason(bool& reason, bool value, PlatformListener& l) {
  // `reason` refers to one of the flags paused() reads, so the old state must be taken before the
  // write. Restoring a window that is still unfocused leaves paused() true and calls nothing.
  bool before = paused();
  reason = value;
  if (paused() != before) l.OnPause(paused());
}

void EventTranslator::Handle(const SDL_Event& e, PlatformListener& l) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
      mouseDown_ = true;
      Input::ReportPress(MouseToPixels(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      // A release counts only after a reported press, so one whose press was ignored during a
      // touch is dropped too.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      Input::ReportRelease(MouseToPixels(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) break;
      Input::ReportMove(MouseToPixels(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
      if (fingerDown_ || mouseDown_) break;
      fingerDown_ = true;
      finger_ = e.tfinger.fingerId;
      Input::ReportPress(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      if (fingerDown_ && e.tfinger.fingerId == finger_) Input::ReportMove(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
      fingerDown_ = false;
      Input::ReportRelease(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: SetReason(minimized_, true, l); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: SetReason(minimized_, false, l); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetReason(unfocused_, true, l); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetReason(unfocused_, false, l); break;
        // A browser tab that is hidden (another tab, the phone's home
        // screen) is the page's way of going to the background.
        case SDL_WINDOWEVENT_HIDDEN: SetReason(background_, true, l); break;
        case SDL_WINDOWEVENT_SHOWN: SetReason(background_, false, l); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: l.OnResize(e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_CLOSE:
          // SDL_QUIT may follow a window close; both check the same flag, so OnQuit runs once.
          if (!quit_) {
            quit_ = true;
            l.OnQuit();
          }
          break;
        default: break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND: SetReason(background_, true, l); break;
    case SDL_APP_DIDENTERFOREGROUND: SetReason(background_, false, l); break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      if (!quit_) {
        quit_ = true;
        l.OnQuit();
      }
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      switch (e.key.keysym.sym) {
        case SDLK_F1: l.OnToggleStats(); break;
        case SDLK_F2: Input::ReportKeyDown(Key::F2); break;
        case SDLK_F3: Input::ReportKeyDown(Key::F3); break;
        case SDLK_BACKQUOTE: Input::ReportKeyDown(Key::Backquote); break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace updraft
