// updraft-sim: loads a scene headless (no window, no GL), runs it for a
// number of fixed ticks and prints one summary line:
//   scene=NAME frames=N objects=K time=T
// Exits 1 when the scene cannot be loaded, 2 on a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sim/SimOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "app/sim/ScriptedRace.h"
#include "app/sim/SimulatedRaces.h"
#include "game/GameComponents.h"
#include "game/autopilot/ScenarioRunner.h"

namespace updraft::sim {
namespace {

// "Main" and "Scenes/Main" name the same scene.
std::string ScenePath(const std::string& name) { return name.find('/') == std::string::npos ? "Scenes/" + name : name; }

// Plays a race scenario: 0 when every expectation holds, 1 at the first that
// does not (named, with what was seen), 2 when the file cannot be read.
int RunScenario(const std::string& path, std::FILE* out) {
  game::Scenario scenario;
  std::string error;
  if (!game::Scenario::Load(path, scenario, error)) {
    std::fprintf(stderr, "updraft-sim: %s\n", error.c_str());
    return 2;
  }
  game::ScenarioOutcome outcome = game::ScenarioRunner::Run(scenario, game::PrepareGameRuntime);
  std::fprintf(outcome.passed ? out : stderr, "%s\n", outcome.message.c_str());
  return outcome.passed ? 0 : 1;
}

int Run(const SimOptions& options) {
  Log::SetQuiet(!options.verbose);
  if (!options.assets.empty()) Resources::SetRoot(options.assets);
  if (!options.dataDir.empty()) {
    PreferenceStore::SetDataDir(options.dataDir);
    std::string error;
    if (!PreferenceStore::ClaimDataDir(error)) {
      std::fprintf(stderr, "updraft-sim: %s\n", error.c_str());
      return 1;
    }
  }
  game::PrepareGameRuntime();
  if (!options.scenario.empty()) return RunScenario(options.scenario, stdout);
  if (!options.script.empty()) {
    ScriptedRaceOptions race;
    race.scriptPath = options.script;
    if (!options.scene.empty()) race.scene = ScenePath(options.scene);
    race.useSavedProfile = !options.dataDir.empty();
    return RunScriptedRace(race, stdout);
  }
  if (options.cohort > 0) {
    CohortOptions cohort;
    cohort.players = options.cohort;
    cohort.races = options.races;
    cohort.shop = options.shop;
    cohort.autopilot = options.autopilot;
    cohort.seed = options.seed;
    if (!options.scene.empty()) cohort.scene = ScenePath(options.scene);
    return RunCohort(cohort, stdout);
  }
  if (options.races > 0) {
    SimulatedRacesOptions races;
    races.races = options.races;
    races.autopilot = options.autopilot;
    races.seed = options.seed;
    if (!options.scene.empty()) races.scene = ScenePath(options.scene);
    races.useSavedProfile = !options.dataDir.empty();
    races.recordDir = options.record;
    races.level = options.level;
    races.speedLevel = options.speedLevel;
    races.boostLevel = options.boostLevel;
    races.matched = options.matched;
    races.racers = options.racers;
    return RunSimulatedRaces(races, stdout);
  }

  std::string path = ScenePath(options.scene);
  if (!Resources::IsSafePath(path)) {
    std::fprintf(stderr, "updraft-sim: \"%s\" is not a scene name inside the assets folder\n", options.scene.c_str());
    return 1;
  }
  Scene scene;
  Scene::SetActive(&scene);
  if (!LoadSceneFile(scene, path)) {
    std::fprintf(stderr, "updraft-sim: cannot load scene \"%s\" (%s.json under %s)\n", options.scene.c_str(),
                 path.c_str(), Resources::Root().c_str());
    return 1;
  }
  for (int i = 0; i < options.frames; ++i) scene.Tick(Time::kTickSeconds, false);
  std::printf("scene=%s frames=%d objects=%zu time=%.3f\n", options.scene.c_str(), options.frames,
              scene.objectCount(), static_cast<double>(Time::time()));
  std::fflush(stdout);
  scene.ApplicationQuit();
  PreferenceStore::Flush();
  return 0;
}

}  // namespace
}  // namespace updraft::sim

int main(int argc, char** argv) {
  updraft::sim::SimOptions options;
  std::string error;
  if (!updraft::sim::ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "updraft-sim: %s\n\n%s", error.c_str(), updraft::sim::SimUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", updraft::sim::SimUsage().c_str());
    return 0;
  }
  // The folder named by the environment counts as if it were given.
  if (const char* env = std::getenv("UPDRAFT_DATA_DIR"); options.dataDir.empty() && env && *env) options.dataDir = env;
  return updraft::sim::Run(options);
}
