#include "game/level/LevelManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/StaticState.h"

namespace updraft::game {

bool LevelManager::hasInitialize = false;
LevelSettingsData LevelManager::settings;
std::optional<LevelManager::LevelMap> LevelManager::levels;

namespace {
StaticReset reset_([] {
  LevelManager::hasInitialize = false;
  LevelManager::settings = {};
  LevelManager::levels.reset();
});
}  // namespace

LevelSettingsData LevelManager::Settings() {
  Initialize(false);
  return settings;
}

void LevelManager::Initialize(bool reload) {
  if (!reload && hasInitialize) return;
  hasInitialize = true;  // before loading, so the loading steps may ask the manager
  Log::Info("Initialize => Level Manager");
  settings = LevelSettingsDataAsset::GetData();
  UpdateLevel();
}

void LevelManager::UpdateLevel() { levels = LoadLevels(); }

std::optional<LevelManager::LevelMap> LevelManager::LoadLevels() {
  Initialize(false);
  auto assets = LevelDataAsset::LoadAll();
  if (!assets || assets->empty()) return std::nullopt;
  LevelMap map;
  for (const auto& asset : *assets)
    if (asset) map[asset->index].push_back(asset->data);
  LevelDataAsset::Unload(assets);
  // Level numbers are dealt by counting keys, so the indices must run
  // 0, 1, ... without gaps.
  int32_t expected = 0;
  for (const auto& [index, list] : map) {
    if (index != expected) {
      Log::Error("Level assets: index {} found where {} was expected; levels must be numbered 0, 1, 2, ...", index,
                 expected);
      break;
    }
    ++expected;
  }
  return map;
}

LevelData LevelManager::GetLevel(int32_t level) {
  Initialize(false);
  if (!levels || levels->empty()) return LevelData{};
  const int32_t n = static_cast<int32_t>(levels->size());
  // A negative number (only a damaged profile holds one) serves the first level.
  int32_t key = std::max(level, 0);
  if (key >= n) {
    // At least the last level is dealt again, whatever the settings say.
    const int32_t reused = std::max(settings.lastLevelsCount, 1);
    key = Random::Range(std::max(n - reused, 0), n);
  }
  auto it = levels->find(key);
  if (it == levels->end() || it->second.empty()) return LevelData{};
  const auto& list = it->second;
  return list[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(list.size())))];
}

}  // namespace updraft::game
