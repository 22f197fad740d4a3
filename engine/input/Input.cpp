#include "engine/input/Input.h"

#include "engine/core/StaticState.h"

namespace updraft {

Vec2 Input::position_{0.0f}, Input::screen_{540.0f, 960.0f};
bool Input::down_ = false, Input::wentDown_ = false, Input::wentUp_ = false;
bool Input::rawDown_ = false;
bool Input::edges_[Input::kMaxEdges] = {};
int Input::edgeCount_ = 0;
bool Input::keyPending_[static_cast<int>(Key::Count)] = {};
bool Input::keyDown_[static_cast<int>(Key::Count)] = {};

namespace {
StaticReset reset_([] { Input::Reset(); });
}

void Input::PushEdge(bool down) {
  if (edgeCount_ == kMaxEdges) {
    // More taps than ticks can show: the newest edge cancels the newest
    // queued one (its opposite), so the queue still alternates.
    --edgeCount_;
    return;
  }
  edges_[edgeCount_++] = down;
}

void Input::ReportPress(Vec2 position) {
  position_ = position;
  if (!rawDown_) PushEdge(true);
  rawDown_ = true;
}

void Input::ReportRelease(Vec2 position) {
  position_ = position;
  if (rawDown_) PushEdge(false);
  rawDown_ = false;
}

void Input::ReportMove(Vec2 position) { position_ = position; }

void Input::ReportKeyDown(Key key) {
  if (key < Key::Count) keyPending_[static_cast<int>(key)] = true;
}

bool Input::KeyWentDown(Key key) { return key < Key::Count && keyDown_[static_cast<int>(key)]; }

void Input::BeginTick() {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    keyDown_[k] = keyPending_[k];
    keyPending_[k] = false;
  }
  // One edge per tick, oldest first: a press and release inside one tick
  // read as a down tick and then an up tick, and a release and press inside
  // one tick as an up tick and then a down tick.
  wentDown_ = wentUp_ = false;
  if (edgeCount_ == 0) {
    down_ = rawDown_;
    return;
  }
  bool down = edges_[0];
  for (int i = 1; i < edgeCount_; ++i) edges_[i - 1] = edges_[i];
  --edgeCount_;
  down_ = down;
  wentDown_ = down;
  wentUp_ = !down;
}

void Input::Reset() {
  position_ = Vec2(0.0f);
  screen_ = Vec2(540.0f, 960.0f);
  down_ = wentDown_ = wentUp_ = rawDown_ = false;
  edgeCount_ = 0;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) keyPending_[k] = keyDown_[k] = false;
}

}  // namespace updraft
