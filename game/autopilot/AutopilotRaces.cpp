#include "game/autopilot/AutopilotRaces.h"

#include <fmt/format.h>

#include <map>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/OfflineEarningController.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIGameoverScreen.h"
#include "engine/ui/UISystem.h"

namespace updraft::game {

std::string RaceResult::ResultName() const {
  if (crashed) return "Crash";
  return std::string(ToString(region));
}

std::string RaceResult::Line() const {
  std::string line =
      fmt::format("race level={} placing={} result={} coins={} rings={} gold={} flight={:.2f}", level, placing,
                  ResultName(), coins, rings, gold, flight);
  if (!finished) line += " unfinished=1";
  return line;
}

std::string RaceSummary(const std::vector<RaceResult>& results) {
  std::map<int32_t, int> placings;
  std::map<std::string, int> kinds = {{"Perfect", 0}, {"Good", 0}, {"Bad", 0}, {"Unknown", 0}, {"Crash", 0}};
  int64_t earned = 0;
  for (const RaceResult& r : results) {
    ++placings[r.placing];
    ++kinds[r.ResultName()];
    earned += r.reward;
  }
  std::string s = fmt::format("summary races={}", results.size());
  for (const auto& [placing, count] : placings) s += fmt::format(" placing{}={}", placing, count);
  for (const char* kind : {"Perfect", "Good", "Bad", "Unknown", "Crash"}) s += fmt::format(" {}={}", kind, kinds[kind]);
  s += fmt::format(" gold={}", earned);
  return s;
}

AutopilotRaces::~AutopilotRaces() { Unsubscribe(); }

void AutopilotRaces::Unsubscribe() {
  if (stateSub_) GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  if (gameoverSub_) GameplayManager::OnGameover.Unsubscribe(gameoverSub_);
  if (crashSub_) GameplayManager::OnCrash.Unsubscribe(crashSub_);
  if (CharacterBehaviour* racer = watched_.get(); racer && boostSub_) racer->OnChangeBoost.Unsubscribe(boostSub_);
  stateSub_ = gameoverSub_ = crashSub_ = boostSub_ = 0;
  watched_ = nullptr;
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
  gameoverSub_ = GameplayManager::OnGameover.Subscribe([this](int32_t placing, int32_t reward, AirstripRegionType region) {
    RaceResult r = current_;
    r.placing = placing;
    r.region = region;
    r.reward = reward;
    Finish(r);
  });
  crashSub_ = GameplayManager::OnCrash.Subscribe([this](int32_t placing, int32_t reward, float) {
    RaceResult r = current_;
    r.placing = placing;
    r.crashed = true;
    r.reward = reward;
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
    case GameplayState::Running:
      racing_ = true;
      WatchBoosts();
      break;
    case GameplayState::Flying: flightStart_ = Time::time(); break;
    default: break;
  }
}

// Counts the user's racer's boosts: each one a ring flown through.
void AutopilotRaces::WatchBoosts() {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer || racer == watched_.get()) return;
  if (CharacterBehaviour* old = watched_.get(); old && boostSub_) old->OnChangeBoost.Unsubscribe(boostSub_);
  watched_ = racer;
  boostSub_ = racer->OnChangeBoost.Subscribe([this](bool on) {
    if (on) ++current_.rings;
  });
}

void AutopilotRaces::Finish(RaceResult result) {
  if (ended_ || done_) return;
  auto user = GameplayManager::UserPlayer();
  if (CharacterBehaviour* racer = user ? user->character.get() : nullptr) result.coins = racer->Coins();
  result.rings = current_.rings;
  result.gold = GameManager::User().gold;
  result.flight = flightStart_ >= 0.0f ? Time::time() - flightStart_ : 0.0f;
  results_.push_back(result);
  ended_ = true;
  racing_ = false;
  endedAt_ = Time::time();
  if (onRaceEnd) onRaceEnd(results_.back());
}

void AutopilotRaces::SetFinger(bool down) {
  SetFinger(down, Input::ScreenSize() * 0.5f);  // the middle of the screen, away from any button
}

void AutopilotRaces::SetFinger(bool down, Vec2 at) {
  if (down == fingerDown_) return;
  fingerDown_ = down;
  if (down) {
    Input::ReportPress(at);
  } else {
    Input::ReportRelease(at);
  }
}

// A tap on the continue button where the screen shows it: down on one frame,
// up on the next, as a finger would. The button reacts once it is shown and
// takes taps (its screen fades in first).
void AutopilotRaces::PressContinue(Scene& scene) {
  UIGameoverScreen* screen = nullptr;
  for (UIGameoverScreen* s : scene.FindObjectsOfType<UIGameoverScreen>())
    if (s->isActiveAndEnabled()) screen = s;
  Button* button = screen ? screen->continueButton.get() : nullptr;
  if (!button) {
    SetFinger(false);
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
    return;
  }
  // Where the button is now (headless, nothing else lays the UI out).
  if (auto* ui = scene.GetSystem<UISystem>()) ui->Layout();
  const RectTransform* rt = RectTransform::Of(button->gameObject());
  const Vec2 at = rt ? rt->screenRect().center() : Input::ScreenSize() * 0.5f;
  if (fingerDown_) {
    SetFinger(false, at);
    return;
  }
  if (!screen->ScreenEnable() || !button->IsInteractable() || !rt || rt->groupAlpha() < 0.99f) return;
  SetFinger(true, at);
  ++continueTaps_;
}

// A returning player first meets the offline earnings popup, which covers
// the tap to start: the pilot collects, as a player would. True while the
// popup is up.
bool AutopilotRaces::PressCollect(Scene& scene) {
  Button* button = nullptr;
  for (OfflineEarningController* offline : scene.FindObjectsOfType<OfflineEarningController>()) {
    const Animator* popup = offline->screenContent.get();
    if (popup && popup->GetBool("Enable") && offline->collectButton) button = offline->collectButton.get();
  }
  if (!button) return false;
  if (auto* ui = scene.GetSystem<UISystem>()) ui->Layout();
  const RectTransform* rt = RectTransform::Of(button->gameObject());
  const Vec2 at = rt ? rt->screenRect().center() : Input::ScreenSize() * 0.5f;
  if (fingerDown_) {
    SetFinger(false, at);
    return true;
  }
  if (button->IsInteractable() && rt && rt->groupAlpha() >= 0.99f) SetFinger(true, at);
  return true;
}

void AutopilotRaces::AfterLateUpdate(Scene& scene) {
  if (!configured_ || done_) {
    SetFinger(false);
    return;
  }
  const float now = Time::time();
  if (ended_) {
    if (now - endedAt_ < options_.continueDelay) {
      SetFinger(false);
      return;
    }
    if (static_cast<int>(results_.size()) >= options_.races) {
      SetFinger(false);
      done_ = true;
      return;
    }
    PressContinue(scene);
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
      if (!tapped_ && PressCollect(scene)) {
        setUpAt_ = now;  // the race stands a moment once the popup has gone
      } else if (!tapped_ && now - setUpAt_ >= options_.tapDelay) {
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
