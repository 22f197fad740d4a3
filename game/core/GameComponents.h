#pragma once

namespace updraft::game {

// Registers every component type of the game by its scene-file name. The
// programs call it once at start-up, next to the engine modules' own lists.
void RegisterGameComponents();

}  // namespace updraft::game
