// The level around the race, headless, one "name value unit" line each:
//   level.build.worst_tick_ms       the longest single tick from a race's set-up
//                                   (Home_Waiting, set from inside a tick as a
//                                   button does) until the floor's tiles are laid,
//                                   its props and clouds scattered and its coins placed
//                                   (the continue button's rebuild): the median of
//                                   nine builds, the larger of a short and a long level
//   level.build.worst_tick_cpu_ms   the same in the thread's processor time: what
//                                   the tick itself costs, without the time a
//                                   busy machine gives to other programs
//   level.build.first_tick_ms       the same for the game's very first tick,
//                                   which also loads the scene's assets
//   level.race_tick.scenery_ms      mean tick of a whole race (aim pilot, four
//                                   racers, level 3, a game's second race, from
//                                   its set-up to its end) in the thread's processor
//                                   time, with the floor's props, the clouds and
//                                   the background as the themes and the floor
//                                   author them
//   level.race_tick.plain_ms        the same race with every theme's and the
//                                   floor's props and clouds and the background
//                                   switched off (the ground stays: the racers
//                                   fly over it)
//   level.race_tick.scenery_ratio   the first over the second
// Each race is run twelve times; a tick's figure is the least processor time
// any of its runs took (tick by tick, the race is the same every run).
// Every game starts on a new profile (an emptied data folder), so every race
// is dealt the same theme. The two kinds of race alternate, so a busy machine
// weighs on both alike; BENCH_VERBOSE prints each race's outcome. The two
// kinds are not the same race to the bit: props draw their yaw and size from
// the one generator the rivals draw from.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "bench/common/FixedRaceClock.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/SceneFile.h"
#include "SetUpButton.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"
#include "game/themes/ThemeManager.h"

using namespace updraft;
using Steady = std::chrono::steady_clock;

namespace {

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// A fresh game with the main scene loaded, the player at `level` on a new
// profile.
std::unique_ptr<Scene> FreshGame(int level) {
  StaticState::ResetAll();
  const auto data = std::filesystem::temp_directory_path() / ("updraft-level-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);
  PreferenceStore::SetDataDir(data.string());
  game::PrepareGameRuntime();
  Random::InitState(7);
  updraft::Clock::Set(std::make_shared<bench::FixedRaceClock>());
  game::GameManager::User().level = level;
  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!LoadSceneFile(*scene, "Scenes/Main")) return nullptr;
  return scene;
}

// The worst tick of a race set-up, ticked until its floor is dressed: the
// median over `builds` set-ups after the first (the game's start, which also
// loads every asset, is `first`). The median of the builds' worst ticks, not
// the worst of them: on a shared machine the single worst tick of many is
// whichever one another program's burst fell on.
// With `passing`, each set-up is for the next level, as after a won race:
// every other level is dealt a new theme, which the set-up saves.
double WorstBuildTick(int level, int builds, double& first, double* cpu = nullptr, bool passing = false) {
  auto scene = FreshGame(level);
  if (!scene) return -1;
  auto* button = scene->CreateObject("Set-up Button")->AddComponent<bench::SetUpButton>();
  std::vector<double> worsts, cpuWorsts;
  first = 0;
  for (int b = 0; b <= builds; ++b) {
    double worst = 0, cpuWorst = 0;
    game::FloorBehaviour* floor = nullptr;
    game::LevelConstructor* builder = nullptr;
    for (int i = 0; i < 600; ++i) {
      const auto t0 = Steady::now();
      const double c0 = CpuMs();
      if (b > 0 && i == 0) {
        button->pressed = true;
        if (passing) game::GameManager::User().level += 1;
      }
      scene->Tick(Time::kTickSeconds, false);
      const double t = Ms(Steady::now() - t0), c = CpuMs() - c0;
      if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "build %d tick %d: %.2f ms, cpu %.2f ms\n", b, i, t, c);
      cpuWorst = std::max(cpuWorst, c);
      if (b == 0) first = std::max(first, t);
      else worst = std::max(worst, t);
      if (!floor) floor = scene->FindObjectOfType<game::FloorBehaviour>();
      if (!builder) builder = scene->FindObjectOfType<game::LevelConstructor>();
      if (i > 0 && floor && !floor->IsDressing() && !(builder && builder->IsPlacingCoins())) {
        if (std::getenv("BENCH_VERBOSE"))
          std::fprintf(stderr, "build %d: %d ticks, %d props, %d clouds, %zu objects\n", b, i + 1,
                       floor->propHolder ? floor->propHolder->transform().childCount() : -1,
                       floor->cloudHolder ? floor->cloudHolder->transform().childCount() : -1, scene->objectCount());
        break;
      }
    }
    if (b > 0) {
      worsts.push_back(worst);
      cpuWorsts.push_back(cpuWorst);
    }
  }
  scene.reset();
  if (worsts.empty()) return -1;
  std::sort(worsts.begin(), worsts.end());
  std::sort(cpuWorsts.begin(), cpuWorsts.end());
  if (cpu) *cpu = cpuWorsts[cpuWorsts.size() / 2];
  return worsts[worsts.size() / 2];
}

// Mean tick of one whole race in processor time (and in wall time, `wall`);
// with `scenery` off there are no props or clouds on the floor, whichever
// theme dresses it, and the background ring is empty.
// `least` keeps, tick by tick, the least processor time any run of this kind
// of race took (each kind is the same race every time, tick for tick).
double RaceTick(bool scenery, int& ticks, double& wall, std::vector<double>& least) {
  auto scene = FreshGame(3);
  if (!scene) return -1;
  if (!scenery) {
    for (auto* floor : scene->FindObjectsOfType<game::FloorBehaviour>()) {
      floor->floorProps.clear();
      floor->cloudProps.clear();
    }
    for (auto* background : scene->FindObjectsOfType<game::BackgroundBehaviour>()) background->meshModels.clear();
    // The themes are read-only to the game; the bench strips their scenery.
    for (const auto& theme : game::ThemeManager::LevelThemes()) {
      auto& t = const_cast<game::ThemeData&>(theme);
      t.floorProps.clear();
      t.cloudProps.clear();
    }
  }
  // Two races of level 3; the second is measured, from its set-up (the
  // continue button's rebuild, scattering included) to its end: the first
  // tick of the game also loads every asset, which is no race's cost.
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options options;
  options.races = 2;
  options.beforeRace = [] { game::GameManager::User().level = 3; };
  races.Configure(game::Autopilot::Make("aim", 3), options);
  double cpu = 0;
  wall = 0;
  ticks = 0;
  for (int i = 0; i < 60 * 400 && !races.done(); ++i) {
    const bool measured = !races.results().empty();
    const auto t0 = Steady::now();
    const double c0 = CpuMs();
    scene->Tick(Time::kTickSeconds, false);
    if (!measured) continue;
    const double c = CpuMs() - c0;
    cpu += c;
    wall += Ms(Steady::now() - t0);
    if (static_cast<size_t>(ticks) < least.size()) least[static_cast<size_t>(ticks)] = std::min(least[static_cast<size_t>(ticks)], c);
    else least.push_back(c);
    ++ticks;
  }
  if (std::getenv("BENCH_VERBOSE") && !races.results().empty())
    std::fprintf(stderr, "race (scenery %s): %d ticks, %s\n", scenery ? "on" : "off", ticks,
                 races.results().back().Line().c_str());
  scene.reset();
  if (!ticks) return -1;
  wall /= ticks;
  return cpu / ticks;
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
  double cpuShort = 0, cpuLong = 0;
  const double worst =
      std::max(WorstBuildTick(0, 9, firstShort, &cpuShort), WorstBuildTick(13, 9, firstLong, &cpuLong));
  double firstPass = 0, cpuPass = 0;
  const double passing = WorstBuildTick(0, 9, firstPass, &cpuPass, true);
  if (std::getenv("BENCH_VERBOSE"))
    std::fprintf(stderr, "level passes (levels 1 to 9): worst tick %.2f ms, cpu %.2f ms\n", passing, cpuPass);
  if (worst < 0) {
    std::fprintf(stderr, "level_figures: the main scene did not load\n");
    return 1;
  }
  // Races of each kind side by side, the order alternating, so a busy
  // machine weighs on both alike. Each kind is the same race every run; the
  // figure takes, tick by tick, the least time any run of it took (what the
  // tick costs when nothing else ran on its processor), summed over the race.
  std::vector<double> least[2];
  for (int pair = 0; pair < 12; ++pair) {
    for (int k = 0; k < 2; ++k) {
      const bool scenery = (k == 0) == (pair % 2 == 1);
      int ticks = 0;
      double wall = 0;
      RaceTick(scenery, ticks, wall, least[scenery ? 1 : 0]);
    }
  }
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  const double scenery = mean(least[1]), plain = mean(least[0]);
  std::printf("level.build.worst_tick_ms %.2f ms\n", worst);
  std::printf("level.build.worst_tick_cpu_ms %.2f ms\n", std::max(cpuShort, cpuLong));
  std::printf("level.build.first_tick_ms %.2f ms\n", std::max(firstShort, firstLong));
  std::printf("level.race_tick.scenery_ms %.3f ms\n", scenery);
  std::printf("level.race_tick.plain_ms %.3f ms\n", plain);
  std::printf("level.race_tick.scenery_ratio %.3f ratio\n", scenery / plain);
  updraft::Clock::Set(nullptr);
  return 0;
}
