#pragma once
// The primary pointer: the first finger on a touch screen or the left mouse
// button. Backends (SDL window, scripted input for the simulator and tests)
// report raw changes; the engine latches them once per tick, so "went down"
// and "went up" each read true for exactly one tick.
#include "engine/core/Math.h"

namespace updraft {

// The few keys the game listens to (developer aids); the window maps its
// keyboard onto them.
enum class Key { F2 = 0, F3 = 1, Backquote = 2, Count };

class Input {
 public:
  // Screen position in pixels, origin at the bottom left, y up.
  static Vec2 PointerPosition() { return position_; }
  static bool PointerDown() { return down_; }         // is down this tick
  static bool PointerWentDown() { return wentDown_; }  // went down this tick
  static bool PointerWentUp() { return wentUp_; }      // went up this tick
  static Vec2 ScreenSize() { return screen_; }

  // Backends: report what happened since the last tick.
  static void ReportPress(Vec2 position);
  static void ReportRelease(Vec2 position);
  static void ReportMove(Vec2 position);
  static void ReportKeyDown(Key key);
  // The key was pressed since the previous tick.
  static bool KeyWentDown(Key key);
  static void SetScreenSize(Vec2 size) { screen_ = size; }

  // Engine: latch the reports into this tick's state (called at the start
  // of each tick, before any component reads input).
  static void BeginTick();
  static void Reset();

 private:
  static void PushEdge(bool down);

  static Vec2 position_, screen_;
  static bool down_, wentDown_, wentUp_;
  static bool rawDown_;
  // Presses and releases not yet latched, oldest first; they alternate.
  static constexpr int kMaxEdges = 8;
  static bool edges_[kMaxEdges];
  static int edgeCount_;
  static bool keyPending_[static_cast<int>(Key::Count)];
  static bool keyDown_[static_cast<int>(Key::Count)];
};

}  // namespace updraft
