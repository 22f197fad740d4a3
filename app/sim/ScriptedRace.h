#pragma once
// updraft-sim --script FILE: the main scene played headless under a scripted
// finger, one line per gameplay state change and one per second of flight:
//   state t=<game time> gameplay=<GameplayState> racer=<CharacterState> x=<x> y=<y> speed=<speed>
//   flight t=... (same fields)
#include <cstdio>
#include <string>

namespace updraft::sim {

struct ScriptedRaceOptions {
  std::string scriptPath;
  std::string scene = "Scenes/Main";
  // The run stops at the script's "end" line, two seconds after the race is
  // decided (game over or crash), or after this much game time.
  float maxSeconds = 120.0f;
  // Without it the race plays on a fresh profile kept in memory, so a
  // scripted run never changes the player's saved game.
  bool useSavedProfile = false;
};

// Plays the race; returns the process exit code (0, or 1 when the script or
// the scene cannot be read).
int RunScriptedRace(const ScriptedRaceOptions& options, std::FILE* out);

}  // namespace updraft::sim
