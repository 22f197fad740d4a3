// Instruction counts of the level's rebuild and of a race's tick, headless,
// under callgrind (repeatable where timings on a shared machine are not), one
// "name value unit" line each:
//   level.build.instr      the instructions of a race's set-up (Home_Waiting)
//                          until the floor is dressed (tiles laid, props and
//                          clouds scattered), less as many ticks of a race
//                          standing set up: what the rebuild itself costs
//   level.build.instr.4x   the same for the same level four times as long
//                          (its levelTime times four)
//   level.build.ratio.4x   the second over the first (linear content: 4)
//   level.build.worst_tick_instr  the most instructions of any one tick of a
//                          race's set-up, pressed from inside a tick's updates
//                          as a button does, until the floor is dressed and
//                          the coins are placed: the larger of the first level
//                          on a new profile and a long level (13); the
//                          deterministic twin of level.build.worst_tick_ms
//   level.race_tick.scenery_instr_ratio  instructions of a whole race (aim
//                          pilot, level 3, the game's second race from its
//                          set-up to its end) with the scenery as authored over the same with
//                          every theme's and the floor's props and clouds and
//                          the background switched off (see LevelBench.cpp)
//   race.tick.instr        instructions of one tick of a race (the aim pilot,
//                          four racers), from the tap to the end of the race,
//                          taken as the difference between the same race at
//                          two lengths over the difference in ticks, so the
//                          take-off, landing and game-over parts drop out
// Run without arguments, the program runs itself under callgrind once a
// measure and reads the totals; with "--child MODE" it is that measured run.
// Without valgrind it says so and prints nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define UPDRAFT_CALLGRIND 1
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label) ((void)(label))
#endif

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
#include "game/level/FloorBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/themes/ThemeManager.h"

using namespace updraft;
namespace fs = std::filesystem;

namespace {

// The level measured; BENCH_PROFILE_LEVEL=N measures level N instead.
const int kLevel = std::getenv("BENCH_PROFILE_LEVEL") ? std::atoi(std::getenv("BENCH_PROFILE_LEVEL")) : 3;

// A fresh game with the main scene loaded, every level `stretch` times its
// authored length, on a new profile (a data folder of its own, emptied).
std::unique_ptr<Scene> FreshGame(float stretch, int level = kLevel) {
  StaticState::ResetAll();
  const fs::path data = fs::temp_directory_path() / ("updraft-instr-bench-" + std::to_string(getpid()));
  fs::remove_all(data);
  PreferenceStore::SetDataDir(data.string());
  game::PrepareGameRuntime();
  Random::InitState(7);
  updraft::Clock::Set(std::make_shared<bench::FixedRaceClock>());
  game::GameManager::User().level = level;
  game::LevelManager::Initialize(false);
  if (game::LevelManager::levels)
    for (auto& [index, list] : *game::LevelManager::levels)
      for (auto& record : list) record.levelTime *= stretch;
  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!LoadSceneFile(*scene, "Scenes/Main")) return nullptr;
  return scene;
}

// The floor and the level constructor, looked up while the game starts (a
// search of the scene each tick would be counted with the build).
struct Builders {
  game::FloorBehaviour* floor = nullptr;
  game::LevelConstructor* builder = nullptr;
  bool Dressed(Scene& scene) {
    if (!floor) floor = scene.FindObjectOfType<game::FloorBehaviour>();
    if (!builder) builder = scene.FindObjectOfType<game::LevelConstructor>();
    return floor && !floor->IsDressing() && !(builder && builder->IsPlacingCoins());
  }
};

// Ticks a set-up until the floor is dressed and the coins are placed; the
// ticks it took.
int BuildTicks(Scene& scene, Builders& b) {
  int ticks = 0;
  for (; ticks < 600; ++ticks) {
    scene.Tick(Time::kTickSeconds, false);
    if (ticks > 0 && b.Dressed(scene)) return ticks + 1;
  }
  return ticks;
}

// Dumps "build" (the rebuild) and then "quiet" (as many ticks standing set up).
int ChildBuild(float stretch) {
  auto scene = FreshGame(stretch);
  if (!scene) return 1;
  Builders b;
  BuildTicks(*scene, b);  // the game's start, with its asset loads
  game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
  BuildTicks(*scene, b);  // one rebuild to warm what the first one allocates
  for (int i = 0; i < 30; ++i) scene->Tick(Time::kTickSeconds, false);

  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
  const int ticks = BuildTicks(*scene, b);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("build");
  for (int i = 0; i < 30; ++i) scene->Tick(Time::kTickSeconds, false);
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < ticks; ++i) scene->Tick(Time::kTickSeconds, false);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("quiet");
  std::printf("ticks %d\n", ticks);
  return 0;
}

// Dumps every tick of a set-up of `level` pressed from a tick, one dump a
// tick: after the game's start and a set-up to warm what it allocates, the
// third set-up is measured.
int ChildTicks(int level) {
  auto scene = FreshGame(1.0f, level);
  if (!scene) return 1;
  auto* button = scene->CreateObject("Set-up Button")->AddComponent<bench::SetUpButton>();
  Builders b;
  int ticks = 0;
  for (int build = 0; build < 3; ++build) {
    if (build > 0) button->pressed = true;
    const bool measured = build == 2;
    for (int i = 0; i < 600; ++i) {
      if (measured) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
      }
      scene->Tick(Time::kTickSeconds, false);
      if (measured) {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("tick");
        ++ticks;
      }
      if (i > 0 && b.Dressed(*scene)) break;
    }
    for (int i = 0; i < 30; ++i) scene->Tick(Time::kTickSeconds, false);
  }
  std::printf("ticks %d\n", ticks);
  return 0;
}

// Switches off every theme's and the floor's props and clouds and the
// background ring (the ground stays).
void StripScenery(Scene& scene) {
  for (auto* floor : scene.FindObjectsOfType<game::FloorBehaviour>()) {
    floor->floorProps.clear();
    floor->cloudProps.clear();
  }
  for (auto* background : scene.FindObjectsOfType<game::BackgroundBehaviour>()) background->meshModels.clear();
  for (const auto& theme : game::ThemeManager::LevelThemes()) {
    auto& t = const_cast<game::ThemeData&>(theme);  // read-only to the game; the bench strips it
    t.floorProps.clear();
    t.cloudProps.clear();
  }
}

// Dumps "whole": every tick of one aim race, its set-up included.
int ChildWholeRace(bool scenery) {
  auto scene = FreshGame(1.0f, 3);
  if (!scene) return 1;
  if (!scenery) StripScenery(*scene);
  // The game's second race, from its set-up to its end (the game's first
  // tick also loads every asset, which is no race's cost).
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options options;
  options.races = 2;
  options.beforeRace = [] { game::GameManager::User().level = 3; };
  races.Configure(game::Autopilot::Make("aim", 3), options);
  for (int i = 0; i < 60 * 600 && races.results().empty(); ++i) scene->Tick(Time::kTickSeconds, false);
  int ticks = 0;
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  for (; ticks < 60 * 600 && !races.done(); ++ticks) scene->Tick(Time::kTickSeconds, false);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("whole");
  std::printf("ticks %d\n", ticks);
  return 0;
}

// Dumps "race": the ticks of one aim race from the tap to its end.
int ChildRace(float stretch) {
  auto scene = FreshGame(stretch);
  if (!scene) return 1;
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  races.Configure(game::Autopilot::Make("aim", 3), game::AutopilotRaces::Options{});
  int i = 0;
  for (; i < 60 * 600 && game::GameplayManager::state == game::GameplayState::Home_Waiting; ++i)
    scene->Tick(Time::kTickSeconds, false);
  int ticks = 0;
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  for (; i < 60 * 600 && !races.done(); ++i, ++ticks) scene->Tick(Time::kTickSeconds, false);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("race");
  std::printf("ticks %d\n", ticks);
  return 0;
}

// The instructions of every dump of a callgrind run, in dump order.
std::vector<double> Totals(const fs::path& dir) {
  std::vector<std::pair<int, double>> dumps;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const auto dot = name.rfind('.');
    // cg.out.1, cg.out.2, ...: one a dump; cg.out itself is what is left at exit.
    if (name.rfind("cg.out.", 0) != 0 || dot + 1 >= name.size()) continue;
    const int part = std::atoi(name.c_str() + dot + 1);
    if (part <= 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("totals:", 0) == 0) dumps.emplace_back(part, std::atof(line.c_str() + 7));
  }
  std::sort(dumps.begin(), dumps.end());
  std::vector<double> out;
  for (auto& d : dumps) out.push_back(d.second);
  return out;
}

// Runs this program's `mode` under callgrind: the dumps' totals and the
// ticks the child counted.
bool Measure(const char* self, const std::string& mode, std::vector<double>& totals, int& ticks) {
  const fs::path dir = fs::temp_directory_path() / ("updraft-instr-" + std::to_string(getpid()) + "-" + mode);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string out = (dir / "cg.out").string();
  const std::string cmd = "valgrind --tool=callgrind --collect-atstart=no --dump-instr=no --compress-strings=no "
                          "--callgrind-out-file=" + out + " '" + std::string(self) + "' --child " + mode +
                          " 2>" + (dir / "log").string();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256];
  ticks = 0;
  while (std::fgets(buf, sizeof buf, p))
    if (std::strncmp(buf, "ticks ", 6) == 0) ticks = std::atoi(buf + 6);
  const int status = pclose(p);
  totals = Totals(dir);
  // BENCH_KEEP=1 keeps the callgrind files (for callgrind_annotate).
  if (std::getenv("BENCH_KEEP")) std::fprintf(stderr, "level_instr_figures: %s kept in %s\n", mode.c_str(), dir.c_str());
  else fs::remove_all(dir);
  return status == 0 && ticks > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    const std::string mode = argv[2];
    if (mode == "build1") return ChildBuild(1.0f);
    if (mode == "build4") return ChildBuild(4.0f);
    if (mode == "race1") return ChildRace(1.0f);
    if (mode == "scenery") return ChildWholeRace(true);
    if (mode == "plain") return ChildWholeRace(false);
    if (mode.rfind("ticks", 0) == 0) return ChildTicks(std::atoi(mode.c_str() + 5));
    if (mode == "race2") return ChildRace(2.0f);
    return 1;
  }
#ifndef UPDRAFT_CALLGRIND
  std::fprintf(stderr, "level_instr_figures: built without valgrind's headers; no figures\n");
  return 1;
#else
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "level_instr_figures: valgrind is not installed (scripts/setup installs it)\n");
    return 1;
  }
  double build[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::vector<double> totals;
    int ticks = 0;
    if (!Measure(argv[0], k == 0 ? "build1" : "build4", totals, ticks) || totals.size() < 2) {
      std::fprintf(stderr, "level_instr_figures: the build measure failed\n");
      return 1;
    }
    build[k] = totals[0] - totals[1];
  }
  double worstTick = 0;
  for (const int level : {0, 13}) {
    std::vector<double> totals;
    int ticks = 0;
    if (!Measure(argv[0], "ticks" + std::to_string(level), totals, ticks) || totals.empty()) {
      std::fprintf(stderr, "level_instr_figures: the per-tick build measure failed\n");
      return 1;
    }
    for (size_t i = 0; i < totals.size(); ++i) {
      if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "level %d tick %zu: %.2f Minstr\n", level, i, totals[i] / 1e6);
      worstTick = std::max(worstTick, totals[i]);
    }
  }
  double whole[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::vector<double> totals;
    int ticks = 0;
    if (!Measure(argv[0], k == 0 ? "plain" : "scenery", totals, ticks) || totals.empty()) {
      std::fprintf(stderr, "level_instr_figures: the scenery measure failed\n");
      return 1;
    }
    whole[k] = totals[0] / ticks;
  }
  std::vector<double> r1, r2;
  int t1 = 0, t2 = 0;
  if (!Measure(argv[0], "race1", r1, t1) || !Measure(argv[0], "race2", r2, t2) || r1.empty() || r2.empty() ||
      t2 <= t1) {
    std::fprintf(stderr, "level_instr_figures: the race measure failed\n");
    return 1;
  }
  std::printf("level.build.instr %.2f Minstr\n", build[0] / 1e6);
  std::printf("level.build.instr.4x %.2f Minstr\n", build[1] / 1e6);
  std::printf("level.build.ratio.4x %.2f ratio\n", build[1] / build[0]);
  std::printf("level.build.worst_tick_instr %.2f Minstr\n", worstTick / 1e6);
  std::printf("level.race_tick.scenery_instr_ratio %.3f ratio (%.1f over %.1f kinstr a tick)\n", whole[1] / whole[0],
              whole[1] / 1e3, whole[0] / 1e3);
  std::printf("race.tick.instr %.1f kinstr\n", (r2[0] - r1[0]) / (t2 - t1) / 1e3);
  return 0;
#endif
}
