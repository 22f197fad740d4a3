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
#include <ctime>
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
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"

using namespace updraft;
using Steady = std::chrono::steady_clock;

namespace {

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

class FixedClock : public ClockSource {
 public:
  int64_t NowTicks() override {
    return updraft::Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0}) +
           static_cast<int64_t>(static_cast<double>(Time::time()) * updraft::Clock::kTicksPerSecond);
  }
};

// Sets a race up from inside a tick's updates, as the game's buttons and the
// end of a race do: the build then runs in that tick, its old level goes at
// that tick's end, and what waits for the next physics step waits for the
// next tick.
class SetUpButton : public Component {
  UPDRAFT_COMPONENT(SetUpButton)

 public:
  bool pressed = false;
  void Update() override {
    if (!pressed) return;
    pressed = false;
    game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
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

// The worst tick of a race set-up, ticked until its floor is dressed: the
// median over `builds` set-ups after the first (the game's start, which also
// loads every asset, is `first`). The median of the builds' worst ticks, not
// the worst of them: on a shared machine the single worst tick of many is
// whichever one another program's burst fell on.
double WorstBuildTick(int level, int builds, double& first, double* cpu = nullptr) {
  auto scene = FreshGame(level);
  if (!scene) return -1;
  auto* button = scene->CreateObject("Set-up Button")->AddComponent<SetUpButton>();
  std::vector<double> worsts, cpuWorsts;
  first = 0;
  for (int b = 0; b <= builds; ++b) {
    double worst = 0, cpuWorst = 0;
    game::FloorBehaviour* floor = nullptr;
    game::LevelConstructor* builder = nullptr;
    for (int i = 0; i < 600; ++i) {
      const auto t0 = Steady::now();
      const double c0 = CpuMs();
      if (b > 0 && i == 0) button->pressed = true;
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
  double cpuShort = 0, cpuLong = 0;
  const double worst =
      std::max(WorstBuildTick(0, 9, firstShort, &cpuShort), WorstBuildTick(13, 9, firstLong, &cpuLong));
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
  std::printf("level.build.worst_tick_cpu_ms %.2f ms\n", std::max(cpuShort, cpuLong));
  std::printf("level.build.first_tick_ms %.2f ms\n", std::max(firstShort, firstLong));
  std::printf("level.race_tick.scenery_ms %.3f ms\n", scenery);
  std::printf("level.race_tick.plain_ms %.3f ms\n", plain);
  std::printf("level.race_tick.scenery_ratio %.3f ratio\n", scenery / plain);
  updraft::Clock::Set(nullptr);
  return 0;
}
