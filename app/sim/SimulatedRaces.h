#pragma once
// updraft-sim --races N --autopilot NAME [--seed S]: N races of the main
// scene played end to end under an autopilot, headless, one line per race
// and a summary line (see game/autopilot/AutopilotRaces.h):
//   race level=<n> placing=<p> result=<Perfect|Good|Bad|Unknown|Crash> coins=<c> rings=<r> gold=<g> flight=<seconds>
//   summary races=<n> placing<p>=<k> ... Perfect=<k> Good=<k> Bad=<k> Unknown=<k> Crash=<k> gold=<earned>
// The same seed gives the same races: the game's generator, the pilot's own
// generator and the clock the level builder re-seeds from all start from it.
#include <cstdint>
#include <cstdio>
#include <string>

namespace updraft::sim {

struct SimulatedRacesOptions {
  int races = 1;
  std::string autopilot = "aim";
  int32_t seed = 1;
  std::string scene = "Scenes/Main";
  // Without it the races run on a fresh profile kept in memory, so a
  // simulated run never changes the player's saved game.
  bool useSavedProfile = false;
  // When set, each race is written there as a scenario that replays it
  // (race-001.scenario, ...).
  std::string recordDir;
};

// Returns the process exit code: 0, 1 when the scene cannot be read, 2 for
// an unknown autopilot.
int RunSimulatedRaces(const SimulatedRacesOptions& options, std::FILE* out);

}  // namespace updraft::sim
