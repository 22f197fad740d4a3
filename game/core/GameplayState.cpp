/*
 * Gives each gameplay state the spelling of its enumerator as text; a value outside the enum, such
 * as a stray integer cast, leaves the switch and yields "Unknown".
 */
#include "game/core/GameplayState.h"

namespace updraft::game {

std::string_view ToString(GameplayState state) {
  switch (state) {
    case GameplayState::Home_Waiting: return "Home_Waiting";
    case GameplayState::Running: return "Running";
    case GameplayState::Flying: return "Flying";
    case GameplayState::Landing: return "Landing";
    case GameplayState::Game_Over: return "Game_Over";
    case GameplayState::Crash: return "Crash";
  }
  return "Unknown";
}

}  // namespace updraft::game
