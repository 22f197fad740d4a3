#pragma once
// Plays a race scenario (Scenario.h) headless in a fresh game on a throwaway
// profile, and checks its expectations as the race goes: a timed one at the
// first tick that reaches its time, the end ones once the race is decided.
// It stops at the first expectation that does not hold and says which, with
// what was seen.
#include <functional>
#include <string>

#include "game/autopilot/AutopilotRaces.h"
#include "game/autopilot/Scenario.h"

namespace updraft::game {

struct ScenarioOutcome {
  bool passed = false;
  std::string message;  // the unmet expectation and what was seen, or a summary
  bool decided = false;
  RaceResult race;      // when decided
  int32_t gold = 0;     // the balance after the race
  float height = 0.0f;  // the user's racer's height when the race was decided
  int checked = 0;      // expectations that held
};

class ScenarioRunner {
 public:
  // `prepare` registers the game's components after the static state is
  // reset (the programs pass PrepareGameRuntime).
  static ScenarioOutcome Run(const Scenario& scenario, const std::function<void()>& prepare);
};

}  // namespace updraft::game
