/*
 * Plain records that nest into LevelSettingsData, which the asset class at the end makes loadable.
 * LevelManager fetches that record through GetData when it initializes, keeps it, and hands out
 * copies. Each Visit passes its fields to the visitor under string names, and a nested record is
 * passed on as one field.
 */
#pragma once
// The global level settings: racing lines, distances and heights shared by
// every level, and the templates a level is built from.
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/BirdBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CloudBehaviour.h"
#include "game/level/CoinBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/records/DataAsset.h"

namespace updraft::game {

struct LevelSettings {
  float leapCharacterOffset = 0;
  float leapHeight = 0;
  float maxFlyingHeight = 0;
  float coinOffsetDistance = 0;
  int32_t coinCountByBoost = 0;
  int32_t userLandingIndex = 0;
  float landingDistance = 0;
  float characterLandingOffset = 0;
  float maxLandingFlyingHeight = 0;

  void Visit(FieldVisitor& v) {
    Field(v, "leapCharacterOffset", leapCharacterOffset);
    Field(v, "leapHeight", leapHeight);
    Field(v, "maxFlyingHeight", maxFlyingHeight);
    Field(v, "coinOffsetDistance", coinOffsetDistance);
    Field(v, "coinCountByBoost", coinCountByBoost);
    Field(v, "userLandingIndex", userLandingIndex);
    Field(v, "landingDistance", landingDistance);
    Field(v, "characterLandingOffset", characterLandingOffset);
    Field(v, "maxLandingFlyingHeight", maxLandingFlyingHeight);
  }
};

// One racing line: its across (z) offset from the level origin.
struct LevelLineSettings {
  float depth = 0;

  void Visit(FieldVisitor& v) { Field(v, "depth", depth); }
};

// Templates held by reference. The string "airstipModel" repeats the member's spelling; changing
// it changes the name the visitor is given, even if the member stays as it is.
struct LevelStaticModels {
  Ref<LeapPlainBehaviour> leapPlainModel;
  Ref<AirstripBehaviour> airstipModel;
  Ref<BoostRingBehaviour> boostRingModel;
  Ref<CoinBehaviour> coinModel;

  void Visit(FieldVisitor& v) {
    Field(v, "leapPlainModel", leapPlainModel);
    Field(v, "airstipModel", airstipModel);
    Field(v, "boostRingModel", boostRingModel);
    Field(v, "coinModel", coinModel);
  }
};

// Pairs each obstacle template with an effect time of its own. As above, "cloudEffeectTime" is the
// name the visitor receives, so its spelling is part of the data format.
struct LevelObstacleSettings {
  Ref<BirdBehaviour> birdModel;
  float birdEffectTime = 0;
  Ref<CloudBehaviour> cloudModel;
  float cloudEffeectTime = 0;

  void Visit(FieldVisitor& v) {
    Field(v, "birdModel", birdModel);
    Field(v, "birdEffectTime", birdEffectTime);
    Field(v, "cloudModel", cloudModel);
    Field(v, "cloudEffeectTime", cloudEffeectTime);
  }
};

// LevelManager::Settings returns this by value, lines included, so edits to a returned copy do not
// reach the manager. GetLevel reads lastLevelsCount and treats anything below 1 as 1. With ten
// levels, 0 to 9, and a count of 3, a request for level 12 draws from 7 to 9.
struct LevelSettingsData {
  // How many of the last authored levels are dealt again past the end.
  int32_t lastLevelsCount = 0;
  LevelSettings gameplaySettings;
  // One per racing line, line 0 the player's.
  std::vector<LevelLineSettings> gameplayLines;
  LevelStaticModels gameplayModels;
  LevelObstacleSettings obstacleSettings;

  // One racer per line.
  int32_t PlayerCount() const { return static_cast<int32_t>(gameplayLines.size()); }

  // PlayerCount is derived from gameplayLines and therefore not visited: three lines mean three
  // racers.
  void Visit(FieldVisitor& v) {
    Field(v, "lastLevelsCount", lastLevelsCount);
    Field(v, "gameplaySettings", gameplaySettings);
    Field(v, "gameplayLines", gameplayLines);
    Field(v, "gameplayModels", gameplayModels);
    Field(v, "obstacleSettings", obstacleSettings);
  }
};

// Adds only its names; the data and its loading come from SettingsAsset, which receives this class
// as a template argument.
class LevelSettingsDataAsset : public SettingsAsset<LevelSettingsDataAsset, LevelSettingsData> {
 public:
  static constexpr const char* kAssetType = "LevelSettingsDataAsset";
  static constexpr const char* directory = "Settings";
  static constexpr const char* assetName = "Level Settings";
};

}  // namespace updraft::game
