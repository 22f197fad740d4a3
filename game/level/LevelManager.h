#pragma once
// The level catalogue: the global level settings and the authored levels by
// level number, loaded on first use and kept for the run.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/level/LevelData.h"
#include "game/level/LevelSettings.h"

namespace updraft::game {

class LevelManager {
 public:
  using LevelMap = std::map<int32_t, std::vector<LevelData>>;

  // A copy of the global settings.
  static LevelSettingsData Settings();
  // Loads settings and levels the first time, or again with reload.
  static void Initialize(bool reload = false);
  static void UpdateLevel();
  // A copy of a record for the level number; past the authored levels one of
  // the last lastLevelsCount is dealt, anew on every call.
  static LevelData GetLevel(int32_t level);

  static bool hasInitialize;
  static LevelSettingsData settings;
  static std::optional<LevelMap> levels;

 private:
  static std::optional<LevelMap> LoadLevels();
};

}  // namespace updraft::game
