#pragma once
// Races played one after another under an autopilot's finger: the tap that
// starts each run, the pilot's presses and releases through the flight, and,
// once the race is decided and after a short pause, a tap on the game-over
// screen's continue button (in a scene without that screen, what continue
// does: SetGameplayState(Home_Waiting)). Every race is
// written down as it ends:
//   race level=<n> placing=<p> result=<Perfect|Good|Bad|Unknown|Crash> coins=<c> rings=<r> gold=<g> flight=<seconds>
// with the placing as the game counts it (0 the leader, -1 never placed),
// the coins the racer collected, the boost rings it flew through and the
// profile's gold balance once the race was paid. A race that is not decided within the
// time limit ends the line with " unfinished=1" and counts as Unknown.
//
// The runner is a scene system, so the simulator and the window drive it
// the same way: it looks at the race after each frame and reports the
// finger for the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/core/GameplayState.h"
#include "game/level/AirstripRegionType.h"

namespace updraft::game {

class CharacterBehaviour;

struct RaceResult {
  int32_t level = 0;
  int32_t placing = -1;
  bool crashed = false;
  AirstripRegionType region = AirstripRegionType::Unknown;
  int32_t coins = 0;
  int32_t rings = 0;   // boosts started (a ring each)
  int32_t reward = 0;  // what the race paid
  int32_t gold = 0;    // the balance after it
  float flight = 0.0f;  // seconds from the take-off to the end
  bool finished = true;

  std::string ResultName() const;
  std::string Line() const;
};

// "summary races=<n> placing0=<k> ... Perfect=<k> Good=<k> Bad=<k> Unknown=<k> Crash=<k> gold=<earned>"
std::string RaceSummary(const std::vector<RaceResult>& results);

class AutopilotRaces : public SceneSystem {
 public:
  struct Options {
    int races = 1;
    float tapDelay = 0.3f;       // s of game time between a race's set-up and the tap
    float continueDelay = 1.5f;  // s between the end of a race and the next one
    float maxRaceSeconds = 180.0f;
  };

  ~AutopilotRaces() override;

  // Starts the run of races; the scene's GameplayManager sets up the first.
  void Configure(std::unique_ptr<Autopilot> pilot, const Options& options);

  // Each race as it ends, and the end of the run.
  std::function<void(const RaceResult&)> onRaceEnd;
  bool done() const { return done_; }
  const std::vector<RaceResult>& results() const { return results_; }
  bool fingerDown() const { return fingerDown_; }
  // Taps given to the continue button so far.
  int continueTaps() const { return continueTaps_; }

  void AfterLateUpdate(Scene& scene) override;

 private:
  void OnState(GameplayState state);
  void Finish(RaceResult result);
  void SetFinger(bool down, Vec2 at);
  void SetFinger(bool down);
  void PressContinue(Scene& scene);
  bool PressCollect(Scene& scene);
  void Unsubscribe();
  void WatchBoosts();

  std::unique_ptr<Autopilot> pilot_;
  Options options_;
  std::vector<RaceResult> results_;
  RaceResult current_;
  bool configured_ = false, done_ = false, fingerDown_ = false;
  bool racing_ = false, ended_ = false, tapped_ = false;
  float setUpAt_ = 0.0f, flightStart_ = -1.0f, endedAt_ = 0.0f;
  int continueTaps_ = 0;
  Subscription stateSub_ = 0, gameoverSub_ = 0, crashSub_ = 0, boostSub_ = 0;
  Ref<CharacterBehaviour> watched_;  // the racer whose boosts are counted
};

}  // namespace updraft::game
