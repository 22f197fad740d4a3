#pragma once
// The racer's state machine, shared by the user's racer and the rivals.
#include <cstdint>
#include <string_view>

namespace updraft::game {

enum class CharacterState : int32_t {
  Idle = 0,         // standing at the start of the take-off line, slowing to a stop
  Running = 1,      // running down the take-off line
  TakeOff = 2,      // rising off the take-off line along a fixed direction
  Flying = 3,       // gliding; climb or dive by flyingUpper
  Landing = 4,      // landing approach towards the airstrip
  Die = 5,          // crashed; ragdoll, no control
  Celebration = 6,  // landed safely; standing on the strip
};

// The state's name as written in logs and the simulator's lines.
std::string_view ToString(CharacterState state);

}  // namespace updraft::game
