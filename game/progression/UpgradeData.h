#pragma once
// The upgrade tables: row i of a table holds the price and value of level i.
#include <cstdint>
#include <vector>

#include "game/records/DataAsset.h"

namespace updraft::game {

// A row of the speed or boost table.
struct CharacterUpgrardeData {
  int32_t cost = 0;  // price of reaching this row's level
  float value = 0;   // flying speed (speed table) or boost speed (boost table)

  void Visit(FieldVisitor& v) {
    Field(v, "cost", cost);
    Field(v, "value", value);
  }
};

// A row of the offline-earning table.
struct OfflineEarningUpgradeData {
  int32_t cost = 0;
  float minSecondsTime = 0;  // shortest absence that earns anything
  float maxSecondsTime = 0;  // absence beyond which earnings stop growing
  float goldPerMinute = 0;

  void Visit(FieldVisitor& v) {
    Field(v, "cost", cost);
    Field(v, "minSecondsTime", minSecondsTime);
    Field(v, "maxSecondsTime", maxSecondsTime);
    Field(v, "goldPerMinute", goldPerMinute);
  }
};

struct UpgradeData {
  std::vector<CharacterUpgrardeData> speed;
  std::vector<CharacterUpgrardeData> boost;
  std::vector<OfflineEarningUpgradeData> offlineEarning;

  void Visit(FieldVisitor& v) {
    Field(v, "speed", speed);
    Field(v, "boost", boost);
    Field(v, "offlineEarning", offlineEarning);
  }
};

class UpgradeDataAsset : public SettingsAsset<UpgradeDataAsset, UpgradeData> {
 public:
  static constexpr const char* kAssetType = "UpgradeDataAsset";
  static constexpr const char* directory = "Settings";
  static constexpr const char* assetName = "Upgrade Settings";
};

}  // namespace updraft::game
