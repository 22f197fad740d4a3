// updraft-faults: the game's fault tests, run by scripts/soak (long) and
// ctest (short). Figures are printed as "name value unit" lines.
//
//   updraft-faults profile DIR
//       The profile as the game reads it from the data folder DIR (read from
//       a copy, so DIR stays as it is):
//       profile level=L gold=G tutorial=0|1 speed=S boost=B offline=O errors=E
//   updraft-faults flips [--count N] [--seed S]
//       The corruption test: a save with a last good copy, damaged one bit
//       at a time (every byte in turn, then again with the next bit), read
//       as the game reads it at start-up. Nothing may crash, nothing may be
//       lost without an error line, and whatever was lost comes back from
//       the last good copy.
//   updraft-faults soak --races N [--seed S] [--data-dir DIR]
//       N races of the main scene, the random and the aim pilot taking turns
//       every 50 races, the cheapest upgrade bought whenever the balance
//       covers it: memory, error lines and the gold ledger.
#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"
#include "game/progression/UserData.h"

namespace fs = std::filesystem;

namespace updraft::faults {
namespace {

using game::GameManager;
using game::UserData;

std::string Describe(const UserData& u) {
  return fmt::format("level={} gold={} tutorial={} speed={} boost={} offline={}", u.level, u.gold,
                     u.tutorial ? 1 : 0, u.upgradeData.speedLevel, u.upgradeData.boostLevel,
                     u.upgradeData.offlineEarningLevel);
}

bool SameProfile(const UserData& a, const UserData& b) {
  return a.level == b.level && a.gold == b.gold && a.tutorial == b.tutorial && a.upgradeData == b.upgradeData;
}

fs::path ScratchDir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / fmt::format("updraft-faults-{}-{}", ::getpid(), name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct Read {
  UserData profile;
  int errors = 0;
};

// The profile read as at start-up from `dir`, with the error lines it cost.
Read ReadProfileFrom(const fs::path& dir) {
  StaticState::ResetAll();
  Read read;
  {
    LogCapture log;
    PreferenceStore::SetDataDir(dir.string());
    read.profile = GameManager::User();
    for (const LogLine& line : log.Lines()) read.errors += line.level == LogLevel::Error;
  }
  StaticState::ResetAll();
  return read;
}

int Profile(const std::string& dir) {
  if (!fs::is_directory(dir)) {
    std::fprintf(stderr, "updraft-faults: no folder %s\n", dir.c_str());
    return 2;
  }
  fs::path copy = ScratchDir("profile");
  fs::copy(dir, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Read read = ReadProfileFrom(copy);
  fmt::print("profile {} errors={}\n", Describe(read.profile), read.errors);
  fs::remove_all(copy);
  return 0;
}

int Flips(int count, uint32_t seed) {
  game::PrepareGameRuntime();
  // A save as a player's would be after a few races: the newest profile in
  // the file, the one before it in the last good copy, other keys beside.
  fs::path original = ScratchDir("flips-save");
  StaticState::ResetAll();
  PreferenceStore::SetDataDir(original.string());
  UserData older;
  older.level = 3;
  older.gold = 1480;
  older.tutorial = true;
  older.upgradeData = {2, 1, 0};
  UserData::SaveData(older);
  PreferenceStore::SetString("Level_Theme", R"({"themeIndex":2,"persistentCount":1,"usedThemes":[0,2]})");
  PreferenceStore::SetInt("Haptic_Prefs", 1);
  PreferenceStore::Save();
  UserData newest = older;
  newest.level = 4;
  newest.gold = 1725;
  newest.upgradeData = {2, 1, 1};
  UserData::SaveData(newest);
  StaticState::ResetAll();
  const std::string file = ReadBytes(original / PreferenceStore::kFileName);
  const std::string copy = ReadBytes(original / "prefs.json.bak");
  if (file.empty() || copy.empty()) {
    std::fprintf(stderr, "updraft-faults: the save to damage was not written\n");
    return 2;
  }

  int unchanged = 0, recovered = 0, silentLosses = 0, backupNotUsed = 0, logged = 0;
  Random::InitState(seed);
  const fs::path damaged = ScratchDir("flips-damaged");
  for (int i = 0; i < count; ++i) {
    // Every byte in turn; each further pass flips the next bit.
    const size_t at = static_cast<size_t>(i) % file.size();
    const int bit = (i / static_cast<int>(file.size()) + static_cast<int>(at)) % 8;
    std::string bytes = file;
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
    fs::remove_all(damaged);
    fs::create_directories(damaged);
    WriteBytes(damaged / PreferenceStore::kFileName, bytes);
    WriteBytes(damaged / "prefs.json.bak", copy);
    Read read = ReadProfileFrom(damaged);
    logged += read.errors > 0;
    if (SameProfile(read.profile, newest)) {
      ++unchanged;
    } else if (read.errors == 0) {
      ++silentLosses;
      std::fprintf(stderr, "flip %d (byte %zu bit %d): %s, no error line\n", i, at, bit,
                   Describe(read.profile).c_str());
    } else if (!SameProfile(read.profile, older)) {
      ++backupNotUsed;
      std::fprintf(stderr, "flip %d (byte %zu bit %d): %s, not the last good copy\n", i, at, bit,
                   Describe(read.profile).c_str());
    } else {
      ++recovered;
    }
  }
  fs::remove_all(damaged);
  fs::remove_all(original);
  fmt::print("flips.total {} count\n", count);
  fmt::print("flips.save_size {} bytes\n", file.size());
  fmt::print("flips.logged {} count\n", logged);
  fmt::print("flips.unchanged {} count\n", unchanged);
  fmt::print("flips.recovered_from_copy {} count\n", recovered);
  fmt::print("flips.silent_losses {} count\n", silentLosses);
  fmt::print("flips.copy_not_used {} count\n", backupNotUsed);
  fmt::print("flips.crashes 0 count\n");
  return silentLosses == 0 && backupNotUsed == 0 ? 0 : 1;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The cheapest next upgrade the balance covers, bought as a player would on
// the home screen; the price paid, or 0.
int64_t BuyCheapest() {
  const game::UpgradeType types[] = {game::UpgradeType::Speed, game::UpgradeType::Boost,
                                     game::UpgradeType::Offline_Earning};
  std::optional<game::UpgradeType> best;
  int32_t bestPrice = 0;
  UserData& user = GameManager::User();
  for (game::UpgradeType t : types) {
    if (!game::UpgradeManager::CanUpgrade(t, static_cast<float>(user.GetUpgradeLevel(t)))) continue;
    const int32_t price = game::UpgradeManager::GetNextPrice(t);
    if (price > user.gold || (best && price >= bestPrice)) continue;
    best = t;
    bestPrice = price;
  }
  if (!best) return 0;
  const int32_t before = user.gold;
  if (!game::UpgradeManager::BuyUpgrade(*best)) return 0;
  return before - user.gold;
}

int Soak(int races, uint32_t seed, std::string dataDir) {
  StaticState::ResetAll();
  Log::SetQuiet(true);
  int errorLines = 0;
  Log::SetSink([&errorLines](const LogLine& line) {
    if (line.level != LogLevel::Error) return;
    ++errorLines;
    std::fprintf(stderr, "error: %s\n", line.text.c_str());
  });
  const bool scratch = dataDir.empty();
  if (scratch) dataDir = ScratchDir("soak").string();
  PreferenceStore::SetDataDir(dataDir);
  game::PrepareGameRuntime();
  Random::InitState(seed);

  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  if (!LoadSceneFile(*scene, "Scenes/Main")) return 2;
  UserData& user = GameManager::User();
  const int64_t goldBefore = user.gold;
  int64_t rewards = 0, prices = 0;
  int played = 0, crashes = 0;
  game::GameplayManager::OnGameover.Subscribe([&](int32_t, int32_t reward, game::AirstripRegionType) {
    rewards += reward;
  });
  game::GameplayManager::OnCrash.Subscribe([&](int32_t, int32_t reward, float) {
    rewards += reward;
    ++crashes;
  });
  game::GameplayManager::OnChangeState.Subscribe([&](game::GameplayState s) {
    if (s == game::GameplayState::Home_Waiting) prices += BuyCheapest();
  });

  auto& runner = scene->GetOrAddSystem<game::AutopilotRaces>();
  long rssAt100 = -1;
  const long rssAtStart = ResidentKilobytes();
  constexpr int kTurn = 50;
  while (played < races) {
    const int chunk = std::min(kTurn, races - played);
    const char* pilot = (played / kTurn) % 2 == 0 ? "random" : "aim";
    game::AutopilotRaces::Options options;
    options.races = chunk;
    runner.Configure(game::Autopilot::Make(pilot, seed + static_cast<uint32_t>(played)), options);
    const double limit = (options.maxRaceSeconds + options.continueDelay + 5.0) * (chunk + 1) + Time::time();
    while (!runner.done() && Time::time() < limit) scene->Tick(Time::kTickSeconds, false);
    played += static_cast<int>(runner.results().size());
    if (runner.results().size() < static_cast<size_t>(chunk)) {
      std::fprintf(stderr, "updraft-faults: races stopped after %d\n", played);
      break;
    }
    if (rssAt100 < 0 && played >= 100) rssAt100 = ResidentKilobytes();
    // What the continue button does between turns of the pilots.
    game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
  }
  const long rssAtEnd = ResidentKilobytes();
  const int64_t goldNow = user.gold;
  const int64_t expected = goldBefore + rewards - prices;
  fmt::print("soak.races {} count\n", played);
  fmt::print("soak.crashed_races {} count\n", crashes);
  fmt::print("soak.error_lines {} count\n", errorLines);
  fmt::print("soak.rss_start {} kB\n", rssAtStart);
  if (rssAt100 >= 0) fmt::print("soak.rss_after_100 {} kB\n", rssAt100);
  fmt::print("soak.rss_end {} kB\n", rssAtEnd);
  if (rssAt100 > 0) fmt::print("soak.rss_growth_after_100 {:.1f} %\n", 100.0 * (rssAtEnd - rssAt100) / rssAt100);
  fmt::print("soak.gold_before {} coins\n", goldBefore);
  fmt::print("soak.rewards {} coins\n", rewards);
  fmt::print("soak.prices_paid {} coins\n", prices);
  fmt::print("soak.gold_now {} coins\n", goldNow);
  fmt::print("soak.ledger_off_by {} coins\n", goldNow - expected);
  fmt::print("soak.level_reached {} level\n", user.level);
  std::fflush(stdout);
  scene.reset();
  StaticState::ResetAll();
  Log::SetSink({});
  if (scratch) fs::remove_all(dataDir);
  return played == races && errorLines == 0 && goldNow == expected ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: updraft-faults profile DIR\n"
               "       updraft-faults flips [--count N] [--seed S]\n"
               "       updraft-faults soak --races N [--seed S] [--data-dir DIR]\n");
  return 2;
}

}  // namespace
}  // namespace updraft::faults

int main(int argc, char** argv) {
  using namespace updraft::faults;
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  int count = 1000, races = 0;
  uint32_t seed = 1;
  std::string dataDir, folder;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--count" && hasValue) count = std::atoi(argv[++i]);
    else if (arg == "--races" && hasValue) races = std::atoi(argv[++i]);
    else if (arg == "--seed" && hasValue) seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--data-dir" && hasValue) dataDir = argv[++i];
    else if (arg.rfind("--", 0) != 0 && folder.empty()) folder = arg;
    else return Usage();
  }
  if (command == "profile" && !folder.empty()) return Profile(folder);
  if (command == "flips" && count > 0) return Flips(count, seed);
  if (command == "soak" && races > 0) return Soak(races, seed, dataDir);
  return Usage();
}
