#pragma once

namespace updraft::game {

// Registers every component type of the game by its scene-file name. The
// programs call it once at start-up, next to the engine modules' own lists.
void RegisterGameComponents();

// What every program that plays the game does once before it loads a scene:
// registers the engine modules' component types and the game's, and reads the
// project's layer names and physics layer matrix (scene files name layers).
void PrepareGameRuntime();

}  // namespace updraft::game
