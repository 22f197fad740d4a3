#pragma once
// What a race pays: the value per level number and per coin, and the bonuses
// for a placing and a landing region.
#include <vector>

#include "game/level/AirstripRegionType.h"
#include "game/records/DataAsset.h"

namespace updraft::game {

struct LandingRewardData {
  AirstripRegionType type = AirstripRegionType::Unknown;
  float multiplier = 0;  // bonus as a fraction of the race value

  void Visit(FieldVisitor& v) {
    Field(v, "type", type);
    Field(v, "multiplier", multiplier);
  }
};

struct RewardData {
  float levelValueMultiplier = 0;
  float levelCoinMultiplier = 0;
  float firstPlacingsMultiplier = 0;
  float secondPlacingsMultiplier = 0;
  float thirdPlacingsMultiplier = 0;
  std::vector<LandingRewardData> landingRewards;

  void Visit(FieldVisitor& v) {
    Field(v, "levelValueMultiplier", levelValueMultiplier);
    Field(v, "levelCoinMultiplier", levelCoinMultiplier);
    Field(v, "firstPlacingsMultiplier", firstPlacingsMultiplier);
    Field(v, "secondPlacingsMultiplier", secondPlacingsMultiplier);
    Field(v, "thirdPlacingsMultiplier", thirdPlacingsMultiplier);
    Field(v, "landingRewards", landingRewards);
  }
};

class RewardDataAsset : public SettingsAsset<RewardDataAsset, RewardData> {
 public:
  static constexpr const char* kAssetType = "RewardDataAsset";
  static constexpr const char* directory = "Settings";
  static constexpr const char* assetName = "Reward Settings";
};

}  // namespace updraft::game
