// The level around the race, headless, one "name value unit" line each:
//   level.build.worst_tick_ms       the longest single tick from a race's set-up
//                                   (Home_Waiting, the build itself counted in
//                                   the tick it starts) until the floor's tiles are laid
//                                   and its props and clouds are all scattered,
//                                   over the builds of a short and a long level
//                                   (the continue button's rebuild)
//   level.build.first_tick_ms       the same for the game's very first tick,
//                                   which also loads the scene's assets
//   level.race_tick.scenery_ms      mean tick of a whole race (aim pilot, four
//                                   racers) with the floor, props, clouds and
//                                   background as authored
//   level.race_tick.plain_ms        the same race with the props, clouds and
//                                   background switched off (the ground stays:
//                                   the racers fly over it)
//   level.race_tick.scenery_ratio   the first over the second
// The two races are the same race (same seeds) and alternate, so a busy
// machine weighs on both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/SceneFile.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/progression/GameManager.h"

using namespace updraft;
using Steady = std::chrono::steady_clock;

namespace {

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class FixedClock : public ClockSource {
 public:
  int64_t NowTicks() override {
    return updraft::Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0}) +
           static_cast<int64_t>(static_cast<double>(Time::time()) * updraft::Clock::kTicksPerSecond);
  }
};

// A fresh game with the main scene loaded, the player at `level`.
std::unique_ptr<Scene> FreshGame(int level) {
  StaticState::ResetAll();
  PreferenceStore::SetDataDir((std::filesystem::temp_directory_path() / "updraft-level-bench").string());
  game::PrepareGameRuntime();
  Random::InitState(7);
  updraft::Clock::Set(std::make_shared<FixedClock>());
  game::GameManager::User().level = level;
  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!LoadSceneFile(*scene, "Scenes/Main")) return nullptr;
  return scene;
}

// The worst tick of `builds` race set-ups after the first (the game's start,
// which also loads every asset, is `first`), each ticked until its floor is
// dressed.
double WorstBuildTick(int level, int builds, double& first) {
  auto scene = FreshGame(level);
  if (!scene) return -1;
  double worst = 0;
  first = 0;
  for (int b = 0; b <= builds; ++b) {
    game::FloorBehaviour* floor = nullptr;
    for (int i = 0; i < 600; ++i) {
      const auto t0 = Steady::now();
      // The game sets a race up from inside a tick (a button, the end of the
      // last race): the build counts towards the tick that follows it.
      if (b > 0 && i == 0) game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
      scene->Tick(Time::kTickSeconds, false);
      const double t = Ms(Steady::now() - t0);
      if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "build %d tick %d: %.2f ms\n", b, i, t);
      if (b == 0) first = std::max(first, t);
      else worst = std::max(worst, t);
      if (!floor) floor = scene->FindObjectOfType<game::FloorBehaviour>();
      if (i > 0 && floor && !floor->IsDressing()) break;
    }
  }
  scene.reset();
  return worst;
}

// Mean tick of one whole race; with `scenery` off the floor has its ground
// but no props or clouds, and the background ring is empty.
double RaceTick(bool scenery, int& ticks) {
  auto scene = FreshGame(3);
  if (!scene) return -1;
  if (!scenery) {
    for (auto* floor : scene->FindObjectsOfType<game::FloorBehaviour>()) {
      floor->floorProps.clear();
      floor->cloudProps.clear();
    }
    for (auto* background : scene->FindObjectsOfType<game::BackgroundBehaviour>()) background->meshModels.clear();
  }
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  races.Configure(game::Autopilot::Make("aim", 3), game::AutopilotRaces::Options{});
  double ms = 0;
  ticks = 0;
  for (int i = 0; i < 60 * 200 && !races.done(); ++i) {
    const auto t0 = Steady::now();
    scene->Tick(Time::kTickSeconds, false);
    ms += Ms(Steady::now() - t0);
    ++ticks;
  }
  scene.reset();
  return ticks ? ms / ticks : -1;
}

}  // namespace

int main() {
  // BENCH_PROFILE_LEVEL=N: only rebuild level N, many times over (for a profiler).
  if (const char* only = std::getenv("BENCH_PROFILE_LEVEL")) {
    double first = 0;
    std::printf("level.build.worst_tick_ms %.2f ms\n", WorstBuildTick(std::atoi(only), 40, first));
    return 0;
  }
  double firstShort = 0, firstLong = 0;
  const double worst = std::max(WorstBuildTick(0, 3, firstShort), WorstBuildTick(13, 3, firstLong));
  if (worst < 0) {
    std::fprintf(stderr, "level_figures: the main scene did not load\n");
    return 1;
  }
  double ms[2] = {0, 0};
  int runs[2] = {0, 0};
  for (int round = 0; round < 6; ++round) {
    const int on = round % 2;
    int ticks = 0;
    ms[on] += RaceTick(on != 0, ticks);
    ++runs[on];
  }
  const double scenery = ms[1] / runs[1], plain = ms[0] / runs[0];
  std::printf("level.build.worst_tick_ms %.2f ms\n", worst);
  std::printf("level.build.first_tick_ms %.2f ms\n", std::max(firstShort, firstLong));
  std::printf("level.race_tick.scenery_ms %.3f ms\n", scenery);
  std::printf("level.race_tick.plain_ms %.3f ms\n", plain);
  std::printf("level.race_tick.scenery_ratio %.3f ratio\n", scenery / plain);
  updraft::Clock::Set(nullptr);
  return 0;
}
