#include "game/autopilot/RaceRecorder.h"

#include <fmt/format.h>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/themes/ThemeManager.h"

namespace updraft::game {

RaceRecorder::RaceRecorder() : beforeTick_(Time::Now()), thisTick_(Time::Now()) {
  watch_.onSetUp = [this] { StartRace(); };
}


void RaceRecorder::StartRace() {
  const UserData& user = GameManager::User();
  race_ = Scenario{};
  race_.random = Random::GetState();
  race_.clock = Clock::NowTicks();
  if (PreferenceStore::HasKey(ThemeManager::ThemeTag)) race_.themes = ThemeManager::LoadThemeSelect().ToStoredText();
  race_.profile.level = user.level;
  race_.profile.gold = user.gold;
  race_.profile.tutorial = user.tutorial;
  race_.profile.speed = user.upgradeData.speedLevel;
  race_.profile.boost = user.upgradeData.boostLevel;
  race_.profile.offline = user.upgradeData.offlineEarningLevel;
  race_.start = beforeTick_;
  // A race after the scene's first is set up by the continue of the one
  // before, at the end of a tick; a replay does the same.
  race_.continued = setUpBefore_;
  setUpBefore_ = true;
  lastTickTime_ = Time::time();
  lastState_ = GameplayState::Home_Waiting;
  recording_ = true;
}

void RaceRecorder::BeginTick(Scene&) {
  beforeTick_ = thisTick_;
  thisTick_ = Time::Now();
  if (!recording_) return;
  // The state the last tick left, at that tick.
  auto expect = [this](const char* key, std::string value, float at) {
    Scenario::Expectation e;
    e.time = at;
    e.key = key;
    e.value = std::move(value);
    race_.expectations.push_back(e);
  };
  if (GameplayManager::state != lastState_) {
    lastState_ = GameplayManager::state;
    expect("gameplay", std::string(ToString(lastState_)), lastTickTime_);
  }
  if (const auto& result = watch_.result()) {
    Scenario::Expectation end;
    end.atEnd = true;
    auto add = [&](const char* key, std::string value) {
      end.key = key;
      end.value = std::move(value);
      race_.expectations.push_back(end);
    };
    add("result", result->ResultName());
    add("placing", fmt::format("{}", result->placing));
    add("coins", fmt::format("{}", result->coins));
    add("rings", fmt::format("{}", result->rings));
    add("gold", fmt::format("{}", watch_.goldAfter()));
    add("level", fmt::format("{}", result->level));
    add("flight", fmt::format("{:.4f}", result->flight));
    race_.limit = static_cast<float>(std::ceil(watch_.endedAt() - race_.start->game)) + 5.0f;
    recording_ = false;
    ++recorded_;
    if (onRace) onRace(race_);
    return;
  }
  // Presses and releases latched this tick, half a tick before its end, so
  // a replay hands them to the same tick.
  const float at = Time::time() - 0.5f * Time::deltaTime();
  if (Input::PointerWentDown()) race_.finger.push_back({at, true});
  if (Input::PointerWentUp()) race_.finger.push_back({at, false});
  lastTickTime_ = Time::time();
}

}  // namespace updraft::game
