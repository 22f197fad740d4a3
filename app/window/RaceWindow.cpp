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

// The level around the user's racer, each once a race: coins flying to its
// hips, a ring of its line just before and just after it takes it (the
// ring's colour changes), and a bird or storm cloud of its line ahead of it
// (and the bird once it chases).
void DueLevelShots(const Scene& scene, std::vector<std::string>& taken, std::vector<std::string>& due) {
  auto user = GameplayManager::UserPlayer();
  const game::CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  const game::CharacterState s = racer->behaviourState;
  if (s != game::CharacterState::Flying && s != game::CharacterState::Landing) return;
  auto once = [&](bool ready, const std::string& name) {
    if (!ready || std::find(taken.begin(), taken.end(), name) != taken.end()) return;
    taken.push_back(name);
    due.push_back(name);
  };
  const Vec3 at = racer->transform().position();
  // How far ahead along the race (x) a thing of the user's line stands, or
  // a large negative number when it is on another line.
  auto aheadOnLine = [&](const Vec3& p) { return std::abs(p.z - at.z) < 3.0f ? p.x - at.x : -1e9f; };
  int flying = 0;
  for (const game::CoinBehaviour* coin : scene.FindObjectsOfType<game::CoinBehaviour>())
    if (coin->gameObject().activeInHierarchy() && coin->hasCollected && coin->collectTarget.get() == racer &&
        glm::length(coin->characterOffset) > 2.0f * coin->characterCollectDistance)
      ++flying;
  once(flying > 0, "3f-coins");
  for (const game::BoostRingBehaviour* ring : scene.FindObjectsOfType<game::BoostRingBehaviour>()) {
    const float ahead = aheadOnLine(ring->transform().position());
    once(!ring->hasCollected && ahead > 6.0f && ahead < 9.0f, "3g-ring-ahead");
    const bool aheadShot = std::find(taken.begin(), taken.end(), "3g-ring-ahead") != taken.end();
    once(aheadShot && ring->hasCollected && ahead < -1.0f && ahead > -4.0f, "3g-ring-taken");
  }
  for (const game::BirdBehaviour* bird : scene.FindObjectsOfType<game::BirdBehaviour>()) {
    if (!bird->IsUserEffect()) continue;
    const float ahead = bird->transform().position().x - at.x;
    once(bird->searchingTarget && ahead > 10.0f && ahead < 18.0f, "3h-bird");
    once(bird->target.get() == racer, "3h-bird-chase");
  }
  for (const game::CloudBehaviour* cloud : scene.FindObjectsOfType<game::CloudBehaviour>()) {
    if (!cloud->IsUserEffect()) continue;
    const float ahead = cloud->transform().position().x - at.x;
    once(cloud->searchingTarget && ahead > 10.0f && ahead < 18.0f, "3h-cloud");
  }
}

// The pilot of a screenshot run, wrapped round the crashing pilot, that
// shows the screen effects a player meets: in every race it climbs or dives
// to the height of the next bird waiting on its line until one strikes (the
// dirt); in the race that is to crash it then climbs above the ceiling into
// the cloud fog for a while and lets go for good. Otherwise it flies as `inner`.
class ScreenEffectsAutopilot : public game::Autopilot {
 public:
  ScreenEffectsAutopilot(std::unique_ptr<game::Autopilot> inner, const CrashingAutopilot& crashing, Scene& scene)
      : inner_(std::move(inner)), crashing_(crashing), scene_(scene) {}
  std::string_view name() const override { return inner_->name(); }
  void BeginRace() override {
    struck_ = false;
    fogSeconds_ = 0.0f;
    last_ = Vec3(0.0f);
    inner_->BeginRace();
  }
  bool Decide(const game::CharacterBehaviour& racer) override {
    const bool inner = inner_->Decide(racer);
    if (racer.behaviourState != game::CharacterState::Flying) return inner;
    const Vec3 at = racer.transform().position();
    for (const game::CameraDirt* dirt : scene_.FindObjectsOfType<game::CameraDirt>())
      if (dirt->particle() && dirt->particle()->isEmitting()) struck_ = true;
    if (!struck_) {
      // The nearest bird still waiting ahead on the user's line.
      const game::BirdBehaviour* next = nullptr;
      for (const game::BirdBehaviour* bird : scene_.FindObjectsOfType<game::BirdBehaviour>()) {
        if (!bird->IsUserEffect() || bird->target) continue;
        const float ahead = bird->transform().position().x - at.x;
        if (ahead < 1.0f) continue;
        if (!next || ahead < next->transform().position().x - at.x) next = bird;
      }
      // The glide answers slowly: steer by where the racer's present slope
      // takes it over the next few metres, not by where it is.
      const float slope = at.x > last_.x + 1e-3f ? (at.y - last_.y) / (at.x - last_.x) : 0.0f;
      last_ = at;
      if (next) {
        const float lead = std::min(next->transform().position().x - at.x, 12.0f);
        return at.y + slope * lead < next->transform().position().y;
      }
    }
    if (crashing_.crashThisRace && fogSeconds_ < 2.5f) {
      if (racer.IsOverHeight()) fogSeconds_ += Time::deltaTime();
      return true;
    }
    return inner;
  }

 private:
  std::unique_ptr<game::Autopilot> inner_;
  const CrashingAutopilot& crashing_;
  Scene& scene_;
  bool struck_ = false;
  float fogSeconds_ = 0.0f;
  Vec3 last_{0.0f};
};

}  // namespace

// ---------------------------------------------------------------------------
// Recording races, and a scripted pointer
// ---------------------------------------------------------------------------
namespace {

// The real clock, local and UTC, read once a tick.
class ClockPerTick : public SceneSystem {
 public:
  ClockPerTick() { Sample(); }
  int order() const override { return -1000; }  // before the recorder and everything else
  void BeginTick(Scene&) override { Sample(); }

 private:
  class Held : public ClockSource {
   public:
    int64_t NowTicks() override { return local; }
    int64_t UtcNowTicks() override { return utc; }
    int64_t local = 0, utc = 0;
  };
  void Sample() {
    held_->local = machine_->NowTicks();
    held_->utc = machine_->UtcNowTicks();
    Clock::Set(held_);
  }
  std::shared_ptr<ClockSource> machine_ = Clock::Machine();
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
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
    pilot = std::make_unique<ScreenEffectsAutopilot>(std::move(crashing), *state_->crashing, scene);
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
          // A run of pictures shows a crash: the last race crashes if none
          // has. A run of one race is flown whole (coins, rings, landing).
          const auto& done = st->races->results();
          const bool last = static_cast<int>(done.size()) + 1 >= st->options.races;
          const bool crashed = std::any_of(done.begin(), done.end(), [](const auto& r) { return r.crashed; });
          st->crashing->crashThisRace = st->options.races > 1 && last && !crashed;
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
