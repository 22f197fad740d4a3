#include "app/sim/SimulatedRaces.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "engine/render/RenderSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/autopilot/RaceRecorder.h"
#include "game/GameComponents.h"
#include "game/level/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"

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

// The middle of the rivals' upgrade ranges at a level, over every record
// of the level (rounded down).
struct Matched {
  int32_t speed = 0, boost = 0;
};
Matched MatchedUpgrades(int32_t level) {
  game::LevelManager::Initialize(false);
  Matched m;
  const auto& levels = game::LevelManager::levels;
  if (!levels || levels->empty()) return m;
  auto it = levels->find(std::min(level, levels->rbegin()->first));
  if (it == levels->end() || it->second.empty()) return m;
  int32_t smin = INT32_MAX, smax = 0, bmin = INT32_MAX, bmax = 0;
  for (const game::LevelData& d : it->second) {
    smin = std::min(smin, d.aiData.speedStatus.levelRange->min);
    smax = std::max(smax, d.aiData.speedStatus.levelRange->max);
    bmin = std::min(bmin, d.aiData.boostStatus.levelRange->min);
    bmax = std::max(bmax, d.aiData.boostStatus.levelRange->max);
  }
  m.speed = (smin + smax) / 2;
  m.boost = (bmin + bmax) / 2;
  return m;
}

// Sets the profile's level and upgrade levels (each only where asked).
void SetProfile(int32_t level, int32_t speed, int32_t boost) {
  game::UserData& user = game::GameManager::User();
  if (level >= 0 && user.level != level) user.Change(game::ProfileChange{.levelsAdded = level - user.level});
  if (speed >= 0 && user.upgradeData.speedLevel != speed)
    user.Change(game::ProfileChange{.setsUpgrade = true, .upgradeType = game::UpgradeType::Speed, .upgradeLevel = speed});
  if (boost >= 0 && user.upgradeData.boostLevel != boost)
    user.Change(game::ProfileChange{.setsUpgrade = true, .upgradeType = game::UpgradeType::Boost, .upgradeLevel = boost});
}

// One run of races on the scene, each reported as it ends. Returns the exit
// code as RunSimulatedRaces does.
int PlayRaces(const std::string& sceneName, int32_t seed, std::unique_ptr<game::Autopilot> pilot,
              game::AutopilotRaces::Options raceOptions, const std::string& recordDir,
              const std::function<void(const game::RaceResult&)>& onRace, std::vector<game::RaceResult>* all) {
  game::PrepareGameRuntime();
  Random::InitState(seed);
  Clock::Set(std::make_shared<SimulatedClock>(seed));
  // Nothing of these races is ever drawn: their particles and trails are
  // not stepped (the races come out the same to the bit).
  struct EffectsOff {
    EffectsOff() { RenderSystem::SetEffectsStepped(false); }
    ~EffectsOff() { RenderSystem::SetEffectsStepped(true); }
  } effectsOff;

  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!recordDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(recordDir, ec);
    if (ec || !std::filesystem::is_directory(recordDir)) {
      Log::Error("updraft-sim: cannot make the folder \"{}\" for --record", recordDir);
      Clock::Set(nullptr);
      return 1;
    }
    // Before the scene loads: it must see each race before it is built.
    auto& recorder = scene->GetOrAddSystem<game::RaceRecorder>();
    recorder.onRace = [recordDir, &recorder](const game::Scenario& race) {
      const std::string file =
          (std::filesystem::path(recordDir) / fmt::format("race-{:03}.scenario", recorder.racesRecorded())).string();
      if (!race.Save(file)) Log::Error("updraft-sim: could not write {}", file);
    };
  }
  if (!LoadSceneFile(*scene, sceneName)) {
    Clock::Set(nullptr);
    return 1;
  }
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  races.onRaceEnd = onRace;
  races.Configure(std::move(pilot), raceOptions);

  // A guard far beyond any race: every race ends by its own time limit.
  const double perRace = raceOptions.maxRaceSeconds + raceOptions.continueDelay + 5.0 +
                         (raceOptions.watchRacers ? raceOptions.racersWait : 0.0f);
  const double limit = perRace * (static_cast<double>(raceOptions.races) + 1.0);
  // Each tick is a frame here: saves asked for during it are made after it.
  while (!races.done() && Time::time() < limit) {
    scene->Tick(Time::kTickSeconds, false);
    PreferenceStore::SavePending();
  }
  // For the benchmark's simulated-seconds-per-wall-second figure, on request
  // only: the output stays the races' alone.
  if (const char* env = std::getenv("UPDRAFT_SIM_REPORT_TIME"); env && *env)
    fmt::print(stderr, "simulated {:.3f} s\n", Time::time());
  if (all) *all = races.results();
  // The app closes as a player's would: the departure time stored is the
  // run's end, not its start.
  scene->ApplicationQuit();
  PreferenceStore::Flush();  // the race results saved in the background too
  scene.reset();
  Clock::Set(nullptr);
  return 0;
}

std::unique_ptr<game::Autopilot> MakePilot(const std::string& name, int32_t seed) {
  std::unique_ptr<game::Autopilot> pilot = game::Autopilot::Make(name, static_cast<uint32_t>(seed));
  if (!pilot) {
    std::string names;
    for (const auto& n : game::Autopilot::Names()) names += (names.empty() ? "" : ", ") + n;
    Log::Error("updraft-sim: no autopilot called \"{}\" (there are: {})", name, names);
  }
  return pilot;
}

// The upgrade the shop policy buys next, if the balance covers one.
std::optional<game::UpgradeType> NextPurchase(const std::string& policy) {
  using game::UpgradeType;
  const game::UserData& user = game::GameManager::User();
  std::vector<UpgradeType> kinds;
  if (policy == "cheapest") kinds = {UpgradeType::Speed, UpgradeType::Boost, UpgradeType::Offline_Earning};
  else if (policy == "speed") kinds = {UpgradeType::Speed};
  std::optional<UpgradeType> best;
  int32_t bestPrice = 0;
  for (UpgradeType t : kinds) {
    if (!game::UpgradeManager::CanUpgrade(t, static_cast<float>(user.GetUpgradeLevel(t)))) continue;
    const int32_t price = game::UpgradeManager::GetNextPrice(t);
    if (price > user.gold) continue;
    if (!best || price < bestPrice) {
      best = t;
      bestPrice = price;
    }
  }
  return best;
}

// A player who races more than this many times at one level has stalled
// there for longer than the game means anyone to.
constexpr int kStallLimit = 10;

template <class T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

bool IsShopPolicy(const std::string& name) { return name == "cheapest" || name == "speed" || name == "none"; }

int RunCohort(const CohortOptions& options, std::FILE* out) {
  if (!IsShopPolicy(options.shop)) {
    Log::Error("updraft-sim: no shop policy called \"{}\" (there are: cheapest, speed, none)", options.shop);
    return 2;
  }
  if (!Resources::IsSafePath(options.scene)) {
    Log::Error("updraft-sim: \"{}\" is not a scene inside the assets folder", options.scene);
    return 1;
  }
  std::vector<int32_t> levels, golds, upgrades, firsts;
  int longest = 0, overTen = 0;
  for (int k = 0; k < options.players; ++k) {
    const int32_t seed = options.seed + k;
    std::unique_ptr<game::Autopilot> pilot = MakePilot(options.autopilot, seed);
    if (!pilot) return 2;
    StaticState::ResetAll();  // a fresh profile in memory for each player
    int bought = 0, firstUpgrade = 0, racesPlayed = 0, stall = 0, run = 0, wins = 0, stallsOverTen = 0;
    int32_t runLevel = -1, stallLevel = -1;
    game::AutopilotRaces::Options raceOptions;
    raceOptions.races = options.races;
    raceOptions.beforeRace = [&] {
      // Between races, at the home screen: buy while the policy finds one.
      while (auto t = NextPurchase(options.shop)) {
        if (!game::UpgradeManager::BuyUpgrade(*t)) break;
        ++bought;
        if (firstUpgrade == 0) firstUpgrade = racesPlayed;
      }
    };
    auto onRace = [&](const game::RaceResult& r) {
      ++racesPlayed;
      if (r.level == runLevel) {
        ++run;
      } else {
        runLevel = r.level;
        run = 1;
      }
      if (run > stall) {
        stall = run;
        stallLevel = runLevel;
      }
      if (run == kStallLimit + 1) ++stallsOverTen;  // each long stay counted once
      // UPDRAFT_COHORT_TRACE=1: a line per race on stderr (its level and
      // result, the profile after it), to see where and why players stall.
      if (const char* trace = std::getenv("UPDRAFT_COHORT_TRACE"); trace && *trace) {
        const game::UserData& u = game::GameManager::User();
        fmt::print(stderr, "trace player={} race={} level={} placing={} crashed={} gold={} speed={} boost={} offline={}\n", k,
                   racesPlayed, r.level, r.placing, r.crashed ? 1 : 0, u.gold, u.upgradeData.speedLevel,
                   u.upgradeData.boostLevel, u.upgradeData.offlineEarningLevel);
      }
      if (!r.crashed && r.placing == 0) ++wins;
    };
    const auto shop = raceOptions.beforeRace;
    const int code = PlayRaces(options.scene, seed, std::move(pilot), raceOptions, "", onRace, nullptr);
    if (code != 0) return code;
    // The home screen after the last race: the player spends there too, so
    // the gold left is what even the shop could not use.
    shop();
    const game::UserData& user = game::GameManager::User();
    fmt::print(out, "player id={} level={} gold={} upgrades={} speed={} boost={} offline={} stall={} stall_level={} "
               "stalls_over_10={} wins={} first_upgrade={}\n",
               k, user.level, user.gold, bought, user.upgradeData.speedLevel, user.upgradeData.boostLevel,
               user.upgradeData.offlineEarningLevel, stall, stallLevel, stallsOverTen, wins, firstUpgrade);
    std::fflush(out);
    levels.push_back(user.level);
    golds.push_back(user.gold);
    upgrades.push_back(bought);
    firsts.push_back(firstUpgrade);
    longest = std::max(longest, stall);
    overTen += stallsOverTen;
  }
  fmt::print(out,
             "cohort players={} races={} shop={} median_level={} median_gold={} median_upgrades={} longest_stall={} "
             "stalls_over_10={} first_upgrade_race={}\n",
             options.players, options.races, options.shop, Median(levels), Median(golds), Median(upgrades), longest,
             overTen, Median(firsts));
  std::fflush(out);
  return 0;
}

int RunSimulatedRaces(const SimulatedRacesOptions& options, std::FILE* out) {
  std::unique_ptr<game::Autopilot> pilot = MakePilot(options.autopilot, options.seed);
  if (!pilot) return 2;
  const bool freshProfile = !options.useSavedProfile || options.level >= 0;
  if (freshProfile) StaticState::ResetAll();
  if (!Resources::IsSafePath(options.scene)) {
    Log::Error("updraft-sim: \"{}\" is not a scene inside the assets folder", options.scene);
    return 1;
  }
  game::AutopilotRaces::Options raceOptions;
  raceOptions.races = options.races;
  raceOptions.watchRacers = options.racers;
  if (options.level >= 0 || options.speedLevel >= 0 || options.boostLevel >= 0 || options.matched) {
    raceOptions.beforeRace = [&options] {
      const int32_t level = options.level >= 0 ? options.level : game::GameManager::User().level;
      int32_t speed = options.speedLevel, boost = options.boostLevel;
      if (options.matched) {
        const Matched m = MatchedUpgrades(level);
        if (speed < 0) speed = m.speed;
        if (boost < 0) boost = m.boost;
      }
      SetProfile(options.level, speed, boost);
    };
  }
  const bool racers = options.racers;
  auto onRace = [out, racers](const game::RaceResult& r) {
    fmt::print(out, "{}\n", r.Line());
    if (racers) {
      for (const game::RacerResult& racer : r.racers) fmt::print(out, "{}\n", racer.Line());
      fmt::print(out, "{}\n", r.GapLine());
      fmt::print(out, "{}\n", r.TimingLine());
    }
    std::fflush(out);
  };
  std::vector<game::RaceResult> results;
  const int code = PlayRaces(options.scene, options.seed, std::move(pilot), raceOptions, options.recordDir, onRace,
                             &results);
  if (code != 0) return code;
  fmt::print(out, "{}\n", game::RaceSummary(results));
  if (racers) {
    for (const std::string& line : game::NodeSummary(results)) fmt::print(out, "{}\n", line);
    // What the next level of each upgrade costs the profile as it stands.
    using game::UpgradeManager;
    using game::UpgradeType;
    auto price = [](UpgradeType t) {
      const int32_t level = game::GameManager::User().GetUpgradeLevel(t);
      return UpgradeManager::CanUpgrade(t, static_cast<float>(level)) ? fmt::format("{}", UpgradeManager::GetNextPrice(t))
                                                                       : std::string("max");
    };
    fmt::print(out, "shop speed={} boost={} offline={} speed_price={} boost_price={} offline_price={}\n",
               game::GameManager::User().upgradeData.speedLevel, game::GameManager::User().upgradeData.boostLevel,
               game::GameManager::User().upgradeData.offlineEarningLevel, price(UpgradeType::Speed),
               price(UpgradeType::Boost), price(UpgradeType::Offline_Earning));
  }
  std::fflush(out);
  return 0;
}

}  // namespace updraft::sim
