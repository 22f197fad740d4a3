#pragma once
#include <functional>

namespace updraft::game {

// An action due at a moment of game time.
struct TimeCallback {
  float time = 0;                // seconds of game time when it is due
  std::function<void()> action;  // may be empty
};

}  // namespace updraft::game
