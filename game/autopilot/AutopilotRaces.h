#pragma once
// Races played one after another under an autopilot's finger: the tap that
// starts each run, the pilot's presses and releases through the flight, and,
// once the race is decided and after a short pause, a tap on the game-over
// screen's continue button (in a scene without that screen, what continue
// does: SetGameplayState(Home_Waiting)). An offline-earnings popup over the
// home screen is collected first, and a tap that did not start the run is
// given again. Every race is written down as it ends:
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

namespace updraft {
class Button;
}  // namespace updraft

namespace updraft::game {

class CharacterBehaviour;

// How one racer of a race fared, user or rival (watched races only):
//   racer line=<i> who=<user|rival> result=<Perfect|Good|Bad|Unknown|Crash|Flying> placing=<p> flight=<s> landing=<s|none> crash=<node|ground|strip|none> [at=<x>,<y>]
// `landing` is the game time, from the user's take-off, at which the racer
// crossed the landing line (began its approach, where placings freeze);
// `crash` names the node of its line it came down in (spaces as '_'), or
// the open ground, or the strip, and `at` where: x from that node's origin
// (from the world's outside a node) and the height.
struct RacerResult {
  int32_t line = 0;
  bool user = false;
  std::string result = "Flying";  // still in the air when the watch ended
  int32_t placing = -1;
  float flight = 0.0f;
  float landingAt = -1.0f;        // s after the user's take-off; -1 never crossed
  std::string crashAt;            // empty: no crash
  Vec2 crashPoint{0.0f};          // where it came down: x from its node's origin (or the world's), height
  std::vector<std::string> passed;  // the nodes of its line it flew past (or came down in)

  std::string Line() const;
};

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
  // Watched races only: every racer, line order, and the seconds between
  // the first and the second racer across the landing line (-1: fewer than
  // two crossed it).
  std::vector<RacerResult> racers;
  float gap = -1.0f;
  float raceTime = 0.0f;  // s from the run's start to the user's end

  std::string ResultName() const;
  std::string Line() const;
  // "gap seconds=<s|none> first=<line> next=<line>"
  std::string GapLine() const;
  // "timing race=<s> approach=<s|none> reward=<coins>": the race from the
  // start of the run to the user's end, the user's approach from the landing
  // line to its end, and what the race paid.
  std::string TimingLine() const;
};

// Per node kind, over watched races: how many rivals flew past it and how
// many of them it brought down. "node name=<n> passes=<k> kills=<k>" lines.
std::vector<std::string> NodeSummary(const std::vector<RaceResult>& results);

// "summary races=<n> placing0=<k> ... Perfect=<k> Good=<k> Bad=<k> Unknown=<k> Crash=<k> gold=<earned>"
std::string RaceSummary(const std::vector<RaceResult>& results);

class AutopilotRaces : public SceneSystem {
 public:
  struct Options {
    int races = 1;
    float tapDelay = 0.3f;       // s of game time between a race's set-up and the tap
    float continueDelay = 1.5f;  // s between the end of a race and the next one
    float maxRaceSeconds = 180.0f;
    // Called as each race is about to be set up (before the level is built):
    // where a run sets the profile's level or buys upgrades.
    std::function<void()> beforeRace;
    // Follow every racer to its own end (landed, crashed, or racersWait
    // seconds after the user's race ended) before the race is reported.
    bool watchRacers = false;
    float racersWait = 30.0f;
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
  bool Tap(Scene& scene, Button* button);
  bool CollectOfflineEarnings(Scene& scene);
  void Unsubscribe();
  void WatchBoosts();
  void WatchRacers();
  bool RacersSettled() const;
  void CloseRacers(RaceResult& result);

  std::unique_ptr<Autopilot> pilot_;
  Options options_;
  std::vector<RaceResult> results_;
  RaceResult current_;
  bool configured_ = false, done_ = false, fingerDown_ = false;
  bool racing_ = false, ended_ = false, tapped_ = false;
  float setUpAt_ = 0.0f, flightStart_ = -1.0f, endedAt_ = 0.0f, tappedAt_ = 0.0f, runStart_ = -1.0f;
  static constexpr float kTapAgainSeconds = 2.0f;
  int continueTaps_ = 0;
  Subscription stateSub_ = 0, gameoverSub_ = 0, crashSub_ = 0, boostSub_ = 0;
  Ref<CharacterBehaviour> watched_;  // the racer whose boosts are counted
  struct Watched {
    Ref<CharacterBehaviour> racer;
    RacerResult result;
    float takeOffAt = -1.0f, endAt = -1.0f;
    bool ended = false;
  };
  std::vector<Watched> racers_;
  bool pending_ = false;  // the user's race is over, the rivals' may not be
  RaceResult pendingResult_;
};

}  // namespace updraft::game
