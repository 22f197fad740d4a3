#include "app/window/RaceWindow.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderContext.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"

namespace updraft::window {

using game::GameplayManager;
using game::GameplayState;

namespace {

bool RaceOver(GameplayState s) { return s == GameplayState::Game_Over || s == GameplayState::Crash; }

bool HasGameoverScreen(const Scene& scene) {
  for (Component* c : scene.FindObjectsOfType<Component>())
    if (std::string_view(c->TypeName()) == "UIGameoverScreen") return true;
  return false;
}

// A click (the release of a press) some time after the race ended sets up
// the next race. The release, not the press, so that the new race's racer
// never sees half a click.
class ClickToContinue : public SceneSystem {
 public:
  void AfterLateUpdate(Scene& scene) override {
    const GameplayState s = GameplayManager::state;
    if (!RaceOver(s)) {
      endedAt_ = -1.0f;
      return;
    }
    if (endedAt_ < 0.0f) {
      endedAt_ = Time::time();
      screen_ = HasGameoverScreen(scene);
    }
    if (screen_ || Time::time() - endedAt_ < 0.5f || !Input::PointerWentUp()) return;
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
  }

 private:
  float endedAt_ = -1.0f;
  bool screen_ = false;
};

}  // namespace

void AddClickToContinue(Scene& scene) { scene.GetOrAddSystem<ClickToContinue>(); }

// ---------------------------------------------------------------------------
// Autopilot in the window
// ---------------------------------------------------------------------------
struct AutopilotRun::State {
  AutopilotOptions options;
  game::AutopilotRaces* races = nullptr;
  int race = 1;
  // Shots waiting for the next rendered frame, by name.
  std::vector<std::string> due;
  bool midDone = false, resultDone = false;
  float flightFromX = 0.0f;
  float endedAt = -1.0f;
  int framesWaiting = 0;
  bool allWritten = true;
  Subscription stateSub = 0;
};

AutopilotRun::AutopilotRun() = default;

AutopilotRun::~AutopilotRun() {
  if (state_ && state_->stateSub) GameplayManager::OnChangeState.Unsubscribe(state_->stateSub);
}

bool AutopilotRun::Start(Scene& scene, const AutopilotOptions& options) {
  auto pilot = game::Autopilot::Make(options.autopilot, static_cast<uint32_t>(options.seed));
  if (!pilot) {
    Log::Error("updraft: no autopilot called \"{}\" (hold, release, random or aim)", options.autopilot);
    return false;
  }
  if (!options.shotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shotsDir, ec);
    if (ec) {
      Log::Error("updraft: cannot make the screenshot folder {}: {}", options.shotsDir, ec.message());
      return false;
    }
  }
  state_ = std::make_unique<State>();
  state_->options = options;
  state_->races = &scene.GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options raceOptions;
  raceOptions.races = options.races;
  raceOptions.continueDelay = 2.5f;  // time to see the result
  State* st = state_.get();
  state_->races->onRaceEnd = [st](const game::RaceResult& r) {
    std::printf("%s\n", r.Line().c_str());
    std::fflush(stdout);
    st->endedAt = Time::time();
  };
  state_->races->Configure(std::move(pilot), raceOptions);
  state_->stateSub = GameplayManager::OnChangeState.Subscribe([st](GameplayState s) {
    switch (s) {
      case GameplayState::Home_Waiting:
        st->due.clear();
        st->midDone = st->resultDone = false;
        st->endedAt = -1.0f;
        st->framesWaiting = 0;
        break;
      case GameplayState::Flying: {
        st->due.push_back("2-takeoff");
        auto user = GameplayManager::UserPlayer();
        if (auto* racer = user ? user->character.get() : nullptr) st->flightFromX = racer->transform().position().x;
        break;
      }
      case GameplayState::Game_Over: st->due.push_back("4-touchdown"); break;
      case GameplayState::Crash: st->due.push_back("4-crash"); break;
      default: break;
    }
  });
  return true;
}

void AutopilotRun::AfterRender() {
  State* st = state_.get();
  if (!st) return;
  const GameplayState s = GameplayManager::state;
  // The start: the race set up and standing still, a moment after set-up.
  if (s == GameplayState::Home_Waiting && ++st->framesWaiting == 12) st->due.push_back("1-start");
  // Mid-flight: half-way from the take-off to the strip's entry.
  if ((s == GameplayState::Flying || s == GameplayState::Landing) && !st->midDone) {
    auto user = GameplayManager::UserPlayer();
    auto* racer = user ? user->character.get() : nullptr;
    auto* strip = game::LevelConstructor::airstrip.get();
    if (racer && strip) {
      const float half = (st->flightFromX + strip->EnterPoint().x) * 0.5f;
      if (racer->transform().position().x >= half) {
        st->midDone = true;
        st->due.push_back("3-midflight");
      }
    }
  }
  // The result: a while after the end, before the next race is set up.
  if (RaceOver(s) && st->endedAt >= 0.0f && !st->resultDone && Time::time() - st->endedAt >= 1.8f) {
    st->resultDone = true;
    st->due.push_back("5-result");
  }
  if (st->due.empty()) return;
  const int race = static_cast<int>(st->races->results().size()) + (RaceOver(s) ? 0 : 1);
  for (const std::string& name : st->due) {
    if (st->options.shotsDir.empty()) continue;
    const std::string file = (std::filesystem::path(st->options.shotsDir) / fmt::format("race{}-{}.png", race, name)).string();
    if (SaveScreenshot(file)) {
      Log::Info("updraft: wrote {}", file);
    } else {
      Log::Error("updraft: could not write {}", file);
      st->allWritten = false;
    }
  }
  st->due.clear();
}

bool AutopilotRun::done() const { return state_ && state_->races->done(); }

bool AutopilotRun::Finish() {
  if (!state_) return false;
  std::printf("%s\n", game::RaceSummary(state_->races->results()).c_str());
  std::fflush(stdout);
  const bool ok = state_->allWritten;
  if (state_->stateSub) GameplayManager::OnChangeState.Unsubscribe(state_->stateSub);
  state_.reset();
  return ok;
}

}  // namespace updraft::window
