#include "app/window/RaceWindow.h"

#include "app/window/BodyCloseUps.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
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
#include "engine/io/Clock.h"
#include "engine/render/RenderContext.h"
#include "engine/render/ParticleSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/autopilot/RaceRecorder.h"
#include "game/core/FingerScript.h"
#include "game/camera/CameraCloudFog.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/BirdBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CloudBehaviour.h"
#include "game/level/CoinBehaviour.h"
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
    for (const auto& p : fog->particles) once(fog->activeFog && p && p->isEmitting() && p->elapsed() >= 0.6f, "3d-fog");
  for (const game::CameraDirt* dirt : scene.FindObjectsOfType<game::CameraDirt>())
    once(dirt->particle() && dirt->particle()->isEmitting() && dirt->particle()->elapsed() >= 0.6f, "3e-dirt");
}

// What the level does around the user's racer, each once a race: coins
// flying to its hips, a ring it has just taken in its new colour, and a bird
// or a cloud obstacle of its line a little ahead of it (or a bird chasing it).
void DueLevelShots(const Scene& scene, std::vector<std::string>& taken, std::vector<std::string>& due) {
  auto user = GameplayManager::UserPlayer();
  const game::CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  auto once = [&](bool ready, const std::string& name) {
    if (!ready || std::find(taken.begin(), taken.end(), name) != taken.end()) return;
    taken.push_back(name);
    due.push_back(name);
  };
  const Vec3 at = racer->transform().position();
  for (const game::CoinBehaviour* coin : scene.FindObjectsOfType<game::CoinBehaviour>())
    once(coin->collectTarget.get() == racer &&
             glm::distance(coin->transform().position(), coin->FollowTarget()) > 0.7f,
         "3f-coins");
  for (const game::BoostRingBehaviour* ring : scene.FindObjectsOfType<game::BoostRingBehaviour>()) {
    const Vec3 r = ring->transform().position();
    once(ring->hasCollected && at.x - r.x > 0.5f && at.x - r.x < 3.0f && std::abs(at.z - r.z) < 3.0f, "3g-ring");
  }
  auto ahead = [&](const game::ObstacleBehaviour& o) {
    const float dx = o.transform().position().x - at.x;
    return o.IsUserEffect() && dx > 6.0f && dx < 30.0f;
  };
  for (const game::BirdBehaviour* bird : scene.FindObjectsOfType<game::BirdBehaviour>())
    once(bird->target.get() == racer || ahead(*bird), "3h-obstacle");
  for (const game::CloudBehaviour* cloud : scene.FindObjectsOfType<game::CloudBehaviour>())
    once(ahead(*cloud), "3h-obstacle");
}

}  // namespace

// ---------------------------------------------------------------------------
// Recording races, and a scripted pointer
// ---------------------------------------------------------------------------
namespace {

// The real local clock, read once a tick.
class ClockPerTick : public SceneSystem {
 public:
  ClockPerTick() { Sample(); }
  int order() const override { return -1000; }  // before the recorder and everything else
  void BeginTick(Scene&) override { Sample(); }

 private:
  void Sample() {
    Clock::Set(nullptr);
    held_->SetTicks(Clock::NowTicks());
    Clock::Set(held_);
  }
  std::shared_ptr<FakeClock> held_ = std::make_shared<FakeClock>();
};

// Pushes the script's presses and releases into SDL's queue at the end of
// the tick before the one that is to latch them.
class ScriptedPointer : public SceneSystem {
 public:
  void Play(game::FingerScript script) {
    script_ = std::move(script);
    next_ = 0;
  }
  void AfterLateUpdate(Scene&) override {
    const float next = Time::time() + Time::kTickSeconds * Time::timeScale();
    for (; next_ < script_.steps().size() && script_.steps()[next_].time <= next; ++next_) {
      SDL_Window* window = SDL_GL_GetCurrentWindow();
      int w = 0, h = 0;
      if (window) SDL_GetWindowSize(window, &w, &h);
      SDL_Event e{};
      const bool down = script_.steps()[next_].action == game::FingerScript::Action::Down;
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = window ? SDL_GetWindowID(window) : 0;
      e.button.which = 0;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = w / 2;
      e.button.y = h / 2;
      SDL_PushEvent(&e);
    }
  }

 private:
  game::FingerScript script_;
  size_t next_ = 0;
};

}  // namespace

void AddRaceRecorder(Scene& scene, const std::string& file) {
  scene.GetOrAddSystem<ClockPerTick>();
  auto& recorder = scene.GetOrAddSystem<game::RaceRecorder>();
  recorder.onRace = [file](const game::Scenario& race) {
    if (race.Save(file)) Log::Info("updraft: race written to {}", file);
    else Log::Error("updraft: could not write the race to {}", file);
  };
}

bool AddScriptedPointer(Scene& scene, const std::string& file) {
  std::optional<game::FingerScript> script = game::FingerScript::Load(file);
  if (!script) return false;
  scene.GetOrAddSystem<ScriptedPointer>().Play(std::move(*script));
  return true;
}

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
  BodyCloseUps* closeUps = nullptr;        // close-ups of the bodies, with --shots
  CrashingAutopilot* crashing = nullptr;   // crashes the last race if none crashed before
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
  if (!options.shotsDir.empty()) {
    auto crashing = std::make_unique<CrashingAutopilot>(std::move(pilot));
    state_->crashing = crashing.get();
    pilot = std::move(crashing);
    state_->closeUps = &scene.GetOrAddSystem<BodyCloseUps>();
  }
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
        if (st->closeUps) st->closeUps->BeginRace();
        if (st->crashing) {
          // A run of pictures shows a crash: the last race crashes if none has.
          const auto& done = st->races->results();
          const bool last = static_cast<int>(done.size()) + 1 >= st->options.races;
          const bool crashed = std::any_of(done.begin(), done.end(), [](const auto& r) { return r.crashed; });
          st->crashing->crashThisRace = last && !crashed;
        }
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
  if (s == GameplayState::Flying || s == GameplayState::Landing)
    DueLevelShots(*st->scene, st->cameraShotsTaken, st->due);
  const int race = static_cast<int>(st->races->results().size()) + (RaceOver(s) ? 0 : 1);
  // A frame seen from a close-up is no picture of the race: the race's own
  // pictures wait for the next frame.
  const bool closeUpFrame = st->closeUps && st->closeUps->aimed();
  if (st->closeUps) {
    std::vector<std::string> written;
    const std::string prefix = (std::filesystem::path(st->options.shotsDir) / fmt::format("race{}-", race)).string();
    if (!st->closeUps->AfterRender(prefix, written)) {
      Log::Error("updraft: could not write a close-up under {}", prefix);
      st->allWritten = false;
    }
    for (const std::string& file : written) Log::Info("updraft: wrote {}", file);
  }
  if (st->due.empty() || closeUpFrame) return;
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
