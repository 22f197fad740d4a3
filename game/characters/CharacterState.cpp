/*
 * Gives each racer state a fixed name. The switch has no default, so a number cast to the enum
 * that matches no state comes out as "Unknown".
 */
#include "game/characters/CharacterState.h"

namespace updraft::game {

std::string_view ToString(CharacterState state) {
  switch (state) {
    case CharacterState::Idle: return "Idle";
    case CharacterState::Running: return "Running";
    case CharacterState::TakeOff: return "TakeOff";
    case CharacterState::Flying: return "Flying";
    case CharacterState::Landing: return "Landing";
    case CharacterState::Die: return "Die";
    case CharacterState::Celebration: return "Celebration";
  }
  return "Unknown";
}

}  // namespace updraft::game
