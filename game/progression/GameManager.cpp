#include "game/progression/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game {

bool GameManager::isInitialized = false;
UserData GameManager::user;

StaticReset GameManager::reset_([] {
  isInitialized = false;
  user = UserData{};
});

UserData& GameManager::User() {
  Initialize();
  return user;
}

void GameManager::Initialize() {
  if (isInitialized) return;
  isInitialized = true;
  user = UserData::GetData();
  ClampUpgradeLevels();
}

void GameManager::ClampUpgradeLevels() {
  // A stored level past the end of its table (a damaged save, or a table
  // shortened since) reads as the table's last row.
  for (UpgradeType type : {UpgradeType::Speed, UpgradeType::Boost, UpgradeType::Offline_Earning}) {
    const int32_t max = UpgradeManager::GetMaxLevel(type);
    const int32_t stored = user.GetUpgradeLevel(type);
    if (max < 0 || stored <= max) continue;
    Log::Error("Stored profile: upgrade {} level {} is past its table; using {}", static_cast<int>(type), stored, max);
    switch (type) {
      case UpgradeType::Speed: user.upgradeData.speedLevel = max; break;
      case UpgradeType::Boost: user.upgradeData.boostLevel = max; break;
      case UpgradeType::Offline_Earning: user.upgradeData.offlineEarningLevel = max; break;
    }
  }
}

}  // namespace updraft::game
