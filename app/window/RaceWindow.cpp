#include "app/window/RaceWindow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/RenderContext.h"
#include "engine/render/ParticleSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/camera/CameraCloudFog.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"
#include "game/ui/UITutorialScreen.h"
#include "engine/ui/RectTransform.h"

namespace updraft::window {

using game::GameplayManager;
using game::GameplayState;

namespace {

bool RaceOver(GameplayState s) { return s == GameplayState::Game_Over || s == GameplayState::Crash; }

// The camera's framings and screen effects, each once a race: a shot when
// the user's racer has been a moment in a state, boosts, or flies in fog or
// with a dirty screen.
void DueCameraShots(const Scene& scene, std::vector<std::string>& taken, std::vector<std::string>& due) {
  auto user = GameplayManager::UserPlayer();
  const game::CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  auto once = [&](bool ready, const std::string& name) {
    if (!ready || std::find(taken.begin(), taken.end(), name) != taken.end()) return;
    taken.push_back(name);
    due.push_back(name);
  };
  const game::CharacterState s = racer->behaviourState;
  const float inState = racer->BehaviourDeltaTime();
  once(s == game::CharacterState::Running && inState >= 0.8f, "1b-run");
  once(s == game::CharacterState::Flying && inState >= 2.0f, "2b-glide");
  once(racer->BoostProgress() >= 0.6f, "3b-boost");
  once(s == game::CharacterState::Landing && inState >= 1.2f, "3c-approach");
  once(s == game::CharacterState::Celebration && inState >= 1.2f, "4b-celebrate");
  for (const game::CameraCloudFog* fog : scene.FindObjectsOfType<game::CameraCloudFog>())
    for (const auto& p : fog->particles) once(fog->activeFog && p && p->particleCount() >= 12, "3d-fog");
  for (const game::CameraDirt* dirt : scene.FindObjectsOfType<game::CameraDirt>())
    once(dirt->particle() && dirt->particle()->particleCount() >= 10, "3e-dirt");
}

}  // namespace

// ---------------------------------------------------------------------------
// Autopilot in the window
// ---------------------------------------------------------------------------
struct AutopilotRun::State {
  AutopilotOptions options;
  game::AutopilotRaces* races = nullptr;
  Scene* scene = nullptr;
  int race = 1;
  // Shots waiting for the next rendered frame, by name.
  std::vector<std::string> due;
  bool midDone = false, resultDone = false, lessonDone = false;
  std::vector<std::string> cameraShotsTaken;  // this race's framing and effect shots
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
  state_->scene = &scene;
  state_->races = &scene.GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options raceOptions;
  raceOptions.races = options.races;
  raceOptions.continueDelay = 2.5f;  // time to see the result
  raceOptions.tapDelay = 1.0f;       // and the home screen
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
        st->midDone = st->resultDone = st->lessonDone = false;
        st->cameraShotsTaken.clear();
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
  // The start: the home screen over the race set up and standing still,
  // once the screen has come in.
  if (s == GameplayState::Home_Waiting && ++st->framesWaiting == 30) st->due.push_back("1-start");
  // The first-glide lesson, once its popup has come in.
  if (s == GameplayState::Flying && !st->lessonDone) {
    for (auto* lesson : st->scene->FindObjectsOfType<game::UITutorialScreen>()) {
      const RectTransform* rt = lesson->screenContent ? RectTransform::Of(*lesson->screenContent) : nullptr;
      if (lesson->ScreenEnable() && rt && rt->groupAlpha() > 0.99f) {
        st->lessonDone = true;
        st->due.push_back("2b-lesson");
      }
    }
  }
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
  DueCameraShots(*st->scene, st->cameraShotsTaken, st->due);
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
