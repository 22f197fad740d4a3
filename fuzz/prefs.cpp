// The preference store and the profile in it: any bytes as the saved file
// (and, split at the first byte, as its last good copy), read at start-up,
// changed as a won race and an upgrade buy change it, and saved. The same
// bytes are also read as the profile's own stored text.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/StaticState.h"
#include "engine/io/PreferenceStore.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"
#include "game/progression/UserData.h"

using namespace updraft;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareOnce();
  const fs::path dir = fs::path(fuzz::ScratchDir()) / "data";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);

  // First byte: where the rest splits into the file and its copy.
  size_t split = size;
  if (size > 0) split = 1 + (size - 1) * data[0] / 255;
  const uint8_t* rest = size > 0 ? data + 1 : data;
  const size_t mainSize = size > 0 ? split - 1 : 0;
  fuzz::WriteFile((dir / "prefs.json").string(), rest, mainSize);
  if (split < size) fuzz::WriteFile((dir / "prefs.json.bak").string(), data + split, size - split);

  StaticState::ResetAll();
  PreferenceStore::SetDataDir(dir.string());
  game::UserData& user = game::GameManager::User();
  user.Change(game::ProfileChange{.goldAdded = 25, .levelsAdded = 1});
  game::UpgradeManager::BuyUpgrade(game::UpgradeType::Speed);
  PreferenceStore::Save();

  game::UserData read;
  game::UserData::FromStoredText(std::string(reinterpret_cast<const char*>(data), size), read);
  StaticState::ResetAll();
  return 0;
}
