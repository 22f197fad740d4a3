#include "engine/input/Input.h"

#include "engine/core/StaticState.h"

namespace updraft {

Vec2 Input::position_{0.0f}, Input::screen_{540.0f, 960.0f};
bool Input::down_ = false, Input::wentDown_ = false, Input::wentUp_ = false;
bool Input::pendingDown_ = false, Input::pendingUp_ = false, Input::rawDown_ = false;

namespace {
StaticReset reset_([] { Input::Reset(); });
}

void Input::ReportPress(Vec2 position) {
  position_ = position;
  if (!rawDown_) pendingDown_ = true;
  rawDown_ = true;
}

void Input::ReportRelease(Vec2 position) {
  position_ = position;
  if (rawDown_) pendingUp_ = true;
  rawDown_ = false;
}

void Input::ReportMove(Vec2 position) { position_ = position; }

void Input::BeginTick() {
  // A press and release inside one tick still read as one down and one up
  // tick, in that order: the down now, the up on the next tick.
  wentDown_ = pendingDown_;
  pendingDown_ = false;
  if (wentDown_) {
    down_ = true;
    wentUp_ = false;
    if (!rawDown_) {
      // Released already: deliver the up next tick.
      pendingUp_ = true;
    } else {
      pendingUp_ = false;
    }
    return;
  }
  wentUp_ = pendingUp_;
  pendingUp_ = false;
  down_ = rawDown_;
}

void Input::Reset() {
  position_ = Vec2(0.0f);
  screen_ = Vec2(540.0f, 960.0f);
  down_ = wentDown_ = wentUp_ = pendingDown_ = pendingUp_ = rawDown_ = false;
}

}  // namespace updraft
