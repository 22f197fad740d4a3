#include "game/autopilot/AutopilotRaces.h"

#include <fmt/format.h>

#include <map>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"

namespace updraft::game {

std::string RaceResult::ResultName() const {
  if (crashed) return "Crash";
  return std::string(ToString(region));
}

std::string RaceResult::Line() const {
  std::string line =
      fmt::format("race level={} placing={} result={} coins={} flight={:.2f}", level, placing, ResultName(), coins, flight);
  if (!finished) line += " unfinished=1";
  return line;
}

std::string RaceSummary(const std::vector<RaceResult>& results) {
  std::map<int32_t, int> placings;
  std::map<std::string, int> kinds = {{"Perfect", 0}, {"Good", 0}, {"Bad", 0}, {"Unknown", 0}, {"Crash", 0}};
  for (const RaceResult& r : results) {
    ++placings[r.placing];
    ++kinds[r.ResultName()];
  }
  std::string s = fmt::format("summary races={}", results.size());
  for (const auto& [placing, count] : placings) s += fmt::format(" placing{}={}", placing, count);
  for (const char* kind : {"Perfect", "Good", "Bad", "Unknown", "Crash"}) s += fmt::format(" {}={}", kind, kinds[kind]);
  return s;
}

AutopilotRaces::~AutopilotRaces() { Unsubscribe(); }

void AutopilotRaces::Unsubscribe() {
  if (stateSub_) GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  if (gameoverSub_) GameplayManager::OnGameover.Unsubscribe(gameoverSub_);
  if (crashSub_) GameplayManager::OnCrash.Unsubscribe(crashSub_);
  stateSub_ = gameoverSub_ = crashSub_ = 0;
}

void AutopilotRaces::Configure(std::unique_ptr<Autopilot> pilot, const Options& options) {
  Unsubscribe();
  pilot_ = std::move(pilot);
  options_ = options;
  results_.clear();
  configured_ = pilot_ != nullptr;
  done_ = !configured_ || options_.races <= 0;
  racing_ = ended_ = tapped_ = false;
  setUpAt_ = Time::time();
  current_ = RaceResult{};
  current_.level = GameManager::User().level;
  if (pilot_) pilot_->BeginRace();
  stateSub_ = GameplayManager::OnChangeState.Subscribe([this](GameplayState s) { OnState(s); });
  gameoverSub_ = GameplayManager::OnGameover.Subscribe([this](int32_t placing, int32_t, AirstripRegionType region) {
    RaceResult r = current_;
    r.placing = placing;
    r.region = region;
    Finish(r);
  });
  crashSub_ = GameplayManager::OnCrash.Subscribe([this](int32_t placing, int32_t, float) {
    RaceResult r = current_;
    r.placing = placing;
    r.crashed = true;
    Finish(r);
  });
}

void AutopilotRaces::OnState(GameplayState state) {
  switch (state) {
    case GameplayState::Home_Waiting:
      // A new race: the level it is for is the profile's level now.
      current_ = RaceResult{};
      current_.level = GameManager::User().level;
      racing_ = ended_ = tapped_ = false;
      flightStart_ = -1.0f;
      setUpAt_ = Time::time();
      if (pilot_) pilot_->BeginRace();
      break;
    case GameplayState::Running: racing_ = true; break;
    case GameplayState::Flying: flightStart_ = Time::time(); break;
    default: break;
  }
}

void AutopilotRaces::Finish(RaceResult result) {
  if (ended_ || done_) return;
  auto user = GameplayManager::UserPlayer();
  if (CharacterBehaviour* racer = user ? user->character.get() : nullptr) result.coins = racer->Coins();
  result.flight = flightStart_ >= 0.0f ? Time::time() - flightStart_ : 0.0f;
  results_.push_back(result);
  ended_ = true;
  racing_ = false;
  endedAt_ = Time::time();
  if (onRaceEnd) onRaceEnd(results_.back());
}

void AutopilotRaces::SetFinger(bool down) {
  if (down == fingerDown_) return;
  fingerDown_ = down;
  const Vec2 at = Input::ScreenSize() * 0.5f;  // the middle of the screen, away from any button
  if (down) {
    Input::ReportPress(at);
  } else {
    Input::ReportRelease(at);
  }
}

void AutopilotRaces::AfterLateUpdate(Scene&) {
  if (!configured_ || done_) {
    SetFinger(false);
    return;
  }
  const float now = Time::time();
  if (ended_) {
    SetFinger(false);
    if (now - endedAt_ < options_.continueDelay) return;
    if (static_cast<int>(results_.size()) >= options_.races) {
      done_ = true;
      return;
    }
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);  // the continue button
    return;
  }
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  if (now - setUpAt_ > options_.maxRaceSeconds) {
    RaceResult r = current_;
    r.placing = user->placement;
    r.finished = false;
    Finish(r);
    return;
  }
  switch (racer->behaviourState) {
    case CharacterState::Idle:
      // The tap: down once the race has stood for a moment, with the finger
      // lifted for at least a frame before.
      if (!tapped_ && now - setUpAt_ >= options_.tapDelay) {
        if (fingerDown_) {
          SetFinger(false);
        } else {
          SetFinger(true);
          tapped_ = true;
        }
      }
      break;
    case CharacterState::Die:
    case CharacterState::Celebration: SetFinger(false); break;
    default: SetFinger(pilot_->Decide(*racer)); break;
  }
}

}  // namespace updraft::game
