#pragma once
// Writes every race of a run down as a scenario (Scenario.h) that plays it
// again: the generator's state, the local clock and the profile when the race
// was set up, the tick of every press and release of the finger, and the
// race's own outcome as its expectations (every change of the race's state
// at its tick, and the result, placing, coins, balance and flight time at the
// end). Replaying it with `updraft-sim --scenario` reproduces the race to the
// tick on the same build.
//
// Add it to the scene before the scene's components start (before the scene
// file loads), so it sees each race before the race manager builds it.
#include <functional>
#include <memory>

#include "engine/core/SceneSystem.h"
#include "engine/core/Time.h"
#include "game/autopilot/RaceWatch.h"
#include "game/autopilot/Scenario.h"
#include "game/core/GameplayState.h"

namespace updraft::game {

class RaceRecorder : public SceneSystem {
 public:
  RaceRecorder();

  // Each race once it is decided (the tick after: the level a first place
  // earns is in the profile by then).
  std::function<void(const Scenario&)> onRace;
  int racesRecorded() const { return recorded_; }

  void BeginTick(Scene& scene) override;

 private:
  void StartRace();

  RaceWatch watch_;
  Scenario race_;
  bool recording_ = false, setUpBefore_ = false;
  Time::Stamp beforeTick_, thisTick_;  // time before this tick, and after it began
  float lastTickTime_ = 0.0f;
  GameplayState lastState_ = GameplayState::Home_Waiting;
  int recorded_ = 0;
};

}  // namespace updraft::game
