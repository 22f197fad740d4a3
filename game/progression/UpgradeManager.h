#pragma once
// The upgrade tables and button looks, loaded on first use: prices, values,
// how far each upgrade goes, and what an absence earns.
#include <cstdint>

#include "game/progression/UpgradeData.h"
#include "game/progression/UpgradeType.h"
#include "game/progression/UpgradeViewData.h"

namespace updraft::game {

class UpgradeManager {
 public:
  // The row at `level`, clamped into the table; an empty row for an empty table.
  static CharacterUpgrardeData GetSpeed(int32_t level);
  static CharacterUpgrardeData GetBoost(int32_t level);
  static OfflineEarningUpgradeData GetOfflineEarning(int32_t level);
  // True while the table of `type` has a row after currentLevel.
  static bool CanUpgrade(UpgradeType type, float currentLevel);
  // The highest level of the table of `type` (rows - 1); -1 for an empty table.
  static int32_t GetMaxLevel(UpgradeType type);
  // The price of the level after the profile's current one: that row's cost,
  // never below 0.
  static int32_t GetNextPrice(UpgradeType type);
  // Buys the next level of `type` when the table has one and the balance
  // covers its price: the price and the new level change together and are
  // saved in one write before any event reports them. False when nothing
  // was bought.
  static bool BuyUpgrade(UpgradeType type);
  // An empty view for a type outside the three.
  static UpgradeButtonView GetUpgradeButtonView(UpgradeType type);
  // Coins earned by `time` seconds away at the profile's offline-earning level.
  static int32_t CollectOfflineEarnings(double time);

  static bool isInitialized;
  static UpgradeData settingsData;
  static UpgradeViewData viewData;

 private:
  static void Initialize();
  static UpgradeData Settings();
  static UpgradeViewData View();
};

}  // namespace updraft::game
