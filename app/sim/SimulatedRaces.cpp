#include "app/sim/SimulatedRaces.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Clock.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/autopilot/RaceRecorder.h"
#include "game/GameComponents.h"

namespace updraft::sim {

namespace {

// The local date and time of a simulated run: a fixed day picked by the
// seed, moving with game time, so the same seed plays the same races. The
// UTC clock, which only the offline earnings read, is the machine's: a run
// on a saved profile leaves the real time of its end behind, and the next
// game started on that profile pays no made-up absence.
class SimulatedClock : public ClockSource {
 public:
  explicit SimulatedClock(int32_t seed)
      : base_(Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0}) + static_cast<int64_t>(seed) * Clock::kTicksPerSecond) {}
  int64_t NowTicks() override {
    return base_ + static_cast<int64_t>(static_cast<double>(Time::time()) * Clock::kTicksPerSecond);
  }
  int64_t UtcNowTicks() override { return machine_->UtcNowTicks(); }

 private:
  int64_t base_;
  std::shared_ptr<ClockSource> machine_ = Clock::Machine();
};

}  // namespace

int RunSimulatedRaces(const SimulatedRacesOptions& options, std::FILE* out) {
  std::unique_ptr<game::Autopilot> pilot = game::Autopilot::Make(options.autopilot, static_cast<uint32_t>(options.seed));
  if (!pilot) {
    std::string names;
    for (const auto& n : game::Autopilot::Names()) names += (names.empty() ? "" : ", ") + n;
    Log::Error("updraft-sim: no autopilot called \"{}\" (there are: {})", options.autopilot, names);
    return 2;
  }
  if (!options.useSavedProfile) StaticState::ResetAll();
  if (!Resources::IsSafePath(options.scene)) {
    Log::Error("updraft-sim: \"{}\" is not a scene inside the assets folder", options.scene);
    return 1;
  }
  game::PrepareGameRuntime();
  Random::InitState(options.seed);
  Clock::Set(std::make_shared<SimulatedClock>(options.seed));

  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!options.recordDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.recordDir, ec);
    if (ec || !std::filesystem::is_directory(options.recordDir)) {
      Log::Error("updraft-sim: cannot make the folder \"{}\" for --record", options.recordDir);
      return 1;
    }
    // Before the scene loads: it must see each race before it is built.
    auto& recorder = scene->GetOrAddSystem<game::RaceRecorder>();
    recorder.onRace = [&options, &recorder](const game::Scenario& race) {
      const std::string file =
          (std::filesystem::path(options.recordDir) / fmt::format("race-{:03}.scenario", recorder.racesRecorded())).string();
      if (!race.Save(file)) Log::Error("updraft-sim: could not write {}", file);
    };
  }
  if (!LoadSceneFile(*scene, options.scene)) {
    Clock::Set(nullptr);
    return 1;
  }
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options raceOptions;
  raceOptions.races = options.races;
  races.onRaceEnd = [out](const game::RaceResult& r) {
    fmt::print(out, "{}\n", r.Line());
    std::fflush(out);
  };
  races.Configure(std::move(pilot), raceOptions);

  // A guard far beyond any race: every race ends by its own time limit.
  const double limit =
      (raceOptions.maxRaceSeconds + raceOptions.continueDelay + 5.0) * (static_cast<double>(options.races) + 1.0);
  while (!races.done() && Time::time() < limit) scene->Tick(Time::kTickSeconds, false);
  fmt::print(out, "{}\n", game::RaceSummary(races.results()));
  std::fflush(out);
  // The app closes as a player's would: the departure time stored is the
  // run's end, not its start.
  scene->ApplicationQuit();
  scene.reset();
  Clock::Set(nullptr);
  return 0;
}

}  // namespace updraft::sim
