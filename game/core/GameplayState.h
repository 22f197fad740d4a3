#pragma once
// The race's state machine; it follows the user's racer.
#include <cstdint>
#include <string_view>

namespace updraft::game {

enum class GameplayState : int32_t {
  Home_Waiting = 0,  // a race is set up; the user's racer waits for the first tap
  Running = 1,       // the user's racer runs down its take-off line
  Flying = 2,        // the user's racer has taken off; placings are re-sorted every frame
  Landing = 3,       // the user's racer is on its landing approach; placings are frozen
  Game_Over = 4,     // the user's racer has landed safely
  Crash = 5,         // the user's racer has crashed
};

std::string_view ToString(GameplayState state);

}  // namespace updraft::game
