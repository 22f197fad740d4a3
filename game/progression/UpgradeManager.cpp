/*
 * Answers what upgrades cost and give, sells them, and values an absence. Public calls load the
 * tables and button views on first use into static state, then read the row for a level.
 * BuyUpgrade ties the parts together: CanUpgrade checks that a next row exists, GetNextPrice reads
 * its cost, and the profile takes the payment and the new level as one change.
 */
#include "game/progression/UpgradeManager.h"

#include <cstdint>

#include "engine/core/StaticState.h"
#include "game/records/ListUtils.h"
#include "game/progression/GameManager.h"

namespace updraft::game {

bool UpgradeManager::isInitialized = false;
UpgradeData UpgradeManager::settingsData;
UpgradeViewData UpgradeManager::viewData;

namespace {
StaticReset reset_([] {
  UpgradeManager::isInitialized = false;
  UpgradeManager::settingsData = {};
  UpgradeManager::viewData = {};
});

template <class Row>
Row RowAt(const std::vector<Row>& table, int32_t level) {
  // Null stands for an empty table; the zeroed row then means no cost, no value and no earnings.
  const Row* row = ListUtils::GetListIndex(table, level);
  return row ? *row : Row{};
}
}  // namespace

void UpgradeManager::Initialize() {
  if (isInitialized) return;
  isInitialized = true;
  settingsData = UpgradeDataAsset::GetData();
  viewData = UpgradeViewAsset::GetData();
}

UpgradeData UpgradeManager::Settings() {
  Initialize();
  return settingsData;
}

UpgradeViewData UpgradeManager::View() {
  Initialize();
  return viewData;
}

CharacterUpgrardeData UpgradeManager::GetSpeed(int32_t level) {
  Initialize();
  return RowAt(settingsData.speed, level);
}

CharacterUpgrardeData UpgradeManager::GetBoost(int32_t level) {
  Initialize();
  return RowAt(settingsData.boost, level);
}

OfflineEarningUpgradeData UpgradeManager::GetOfflineEarning(int32_t level) {
  Initialize();
  return RowAt(settingsData.offlineEarning, level);
}

bool UpgradeManager::CanUpgrade(UpgradeType type, float currentLevel) {
  Initialize();
  int32_t n = 0;
  switch (type) {
    case UpgradeType::Speed: n = ListUtils::GetListCount(settingsData.speed); break;
    case UpgradeType::Boost: n = ListUtils::GetListCount(settingsData.boost); break;
    case UpgradeType::Offline_Earning: n = ListUtils::GetListCount(settingsData.offlineEarning); break;
  }
  // A table needs two rows before anything can be bought; this also keeps a
  // (damaged) negative level from buying into an empty or one-row table.
  if (n < 2) return false;
  // Row n - 1 is the last level, so the last level that can still buy is n - 2: with 5 rows, level
  // 3 may buy level 4, and level 4 may buy nothing.
  return currentLevel <= static_cast<float>(n - 2);
}

int32_t UpgradeManager::GetMaxLevel(UpgradeType type) {
  Initialize();
  switch (type) {
    case UpgradeType::Speed: return ListUtils::GetListCount(settingsData.speed) - 1;
    case UpgradeType::Boost: return ListUtils::GetListCount(settingsData.boost) - 1;
    case UpgradeType::Offline_Earning: return ListUtils::GetListCount(settingsData.offlineEarning) - 1;
  }
  return -1;
}

int32_t UpgradeManager::GetNextPrice(UpgradeType type) {
  // At the top level the lookup is clamped to the last row, so this gives that row's cost again. A
  // price is therefore no sign that a next level exists; CanUpgrade tells that.
  const int32_t next = GameManager::User().GetUpgradeLevel(type) + 1;
  int32_t cost = 0;
  switch (type) {
    case UpgradeType::Speed: cost = GetSpeed(next).cost; break;
    case UpgradeType::Boost: cost = GetBoost(next).cost; break;
    case UpgradeType::Offline_Earning: cost = GetOfflineEarning(next).cost; break;
  }
  // A negative cost would turn the payment in BuyUpgrade into a gift of coins.
  return cost > 0 ? cost : 0;
}

bool UpgradeManager::BuyUpgrade(UpgradeType type) {
  UserData& profile = GameManager::User();
  const int32_t current = profile.GetUpgradeLevel(type);
  if (!CanUpgrade(type, static_cast<float>(current))) return false;
  const int32_t price = GetNextPrice(type);
  if (profile.gold < price) return false;
  // The balance covers the price at this point, so the subtraction never meets the floor at 0 and
  // the full price is taken.
  profile.Change(ProfileChange{
      .goldAdded = -int64_t{price}, .setsUpgrade = true, .upgradeType = type, .upgradeLevel = current + 1});
  return true;
}

UpgradeButtonView UpgradeManager::GetUpgradeButtonView(UpgradeType type) {
  Initialize();
  switch (type) {
    case UpgradeType::Speed: return viewData.speed;
    case UpgradeType::Boost: return viewData.boost;
    case UpgradeType::Offline_Earning: return viewData.offlineEarnings;
  }
  return UpgradeButtonView{};
}

// Only works out the amount; the balance is left alone, and OfflineEarningController::Collect adds
// the coins later.
int32_t UpgradeManager::CollectOfflineEarnings(double time) {
  OfflineEarningUpgradeData row = GetOfflineEarning(GameManager::User().upgradeData.offlineEarningLevel);
  if (time < static_cast<double>(row.minSecondsTime)) return 0;
  // With a minimum of 60 s, a maximum of 7200 s and 30 gold per minute, 30 s earns 0, 90 s earns
  // 0.5 * 90 = 45, and 10000 s counts as 7200 s and earns 3600.
  double t = static_cast<double>(row.maxSecondsTime) < time ? static_cast<double>(row.maxSecondsTime) : time;
  float coinsF = (row.goldPerMinute / 60.0f) * static_cast<float>(t);
  // Truncated toward zero; never negative; beyond the integer range it
  // saturates instead of wrapping.
  if (!(coinsF > 0.0f)) return 0;
  if (coinsF >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(coinsF);
}

}  // namespace updraft::game
