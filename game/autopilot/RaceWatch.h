#pragma once
// Watches one race from its set-up to its end for the scenario runner and
// the race recorder, so both read a race the same way: when it was set up,
// when the user's racer took off, and how it ended (placing, landing grade or
// crash, coins, boost rings flown through, flight time, the balance after
// payment).
//
// It subscribes when made: made before the scene's race manager starts, its
// set-up handler runs before the race is built (handlers run in subscription
// order), which is where a replay puts the generator and the clock back.
#include <functional>
#include <optional>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/core/GameplayState.h"

namespace updraft::game {

class CharacterBehaviour;

class RaceWatch {
 public:
  RaceWatch();
  ~RaceWatch();
  RaceWatch(const RaceWatch&) = delete;
  RaceWatch& operator=(const RaceWatch&) = delete;

  // Called when a race is about to be set up (the state became Home_Waiting),
  // before the race manager builds it.
  std::function<void()> onSetUp;

  // The race as it ended; nothing while it runs.
  const std::optional<RaceResult>& result() const { return result_; }
  int32_t goldAfter() const { return goldAfter_; }
  float heightAtEnd() const { return heightAtEnd_; }  // the user's racer's height when decided
  float setUpAt() const { return setUpAt_; }
  float endedAt() const { return endedAt_; }

 private:
  void OnState(GameplayState state);
  void End(RaceResult r);
  void WatchBoosts();
  void StopWatchingBoosts();

  std::optional<RaceResult> result_;
  RaceResult current_;
  float setUpAt_ = 0.0f, flightStart_ = -1.0f, endedAt_ = 0.0f;
  int32_t goldAfter_ = 0;
  float heightAtEnd_ = 0.0f;
  Subscription stateSub_ = 0, gameoverSub_ = 0, crashSub_ = 0, boostSub_ = 0;
  Ref<CharacterBehaviour> watched_;  // the racer whose boosts are counted
};

}  // namespace updraft::game
