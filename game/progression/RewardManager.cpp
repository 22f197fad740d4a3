#include "game/progression/RewardManager.h"

#include <cmath>
#include <cstdint>

#include "engine/core/StaticState.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

bool RewardManager::isInitialized = false;
RewardData RewardManager::settingsData;

namespace {
StaticReset reset_([] {
  RewardManager::isInitialized = false;
  RewardManager::settingsData = {};
});

// Floors to an integer; authored values far out of range saturate rather
// than wrap.
int32_t FloorToInt(float x) {
  const float f = std::floor(x);
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}
}  // namespace

void RewardManager::Initialize() {
  if (isInitialized) return;
  isInitialized = true;
  settingsData = RewardDataAsset::GetData();
}

RewardData RewardManager::Settings() {
  Initialize();
  return settingsData;
}

int32_t RewardManager::GetRacingReward(int32_t level) { return GetRacingReward(level, Settings().levelValueMultiplier); }

int32_t RewardManager::GetRacingReward(int32_t level, float levelValue) {
  return FloorToInt(static_cast<float>(level + 1) * levelValue);
}

int32_t RewardManager::GetCoinReward(int32_t level, int32_t collectedCoins) {
  return FloorToInt((Settings().levelCoinMultiplier * static_cast<float>(level + 1)) * static_cast<float>(collectedCoins));
}

int32_t RewardManager::GetPlacingReward(int32_t placing, int32_t racingValue) {
  RewardData s = Settings();
  float m = 0;
  if (placing == 0) m = s.firstPlacingsMultiplier;
  else if (placing == 1) m = s.secondPlacingsMultiplier;
  else if (placing == 2) m = s.thirdPlacingsMultiplier;
  return FloorToInt(m * static_cast<float>(racingValue));
}

int32_t RewardManager::GetLandingReward(AirstripRegionType landingRegion, int32_t racingValue) {
  RewardData s = Settings();
  for (const auto& entry : s.landingRewards)
    if (entry.type == landingRegion) return FloorToInt(static_cast<float>(racingValue) * entry.multiplier);
  return 0;
}

int32_t RewardManager::GetRewardValue(float levelProgress, int32_t racingValue, int32_t coinValue, int32_t placing,
                                      AirstripRegionType landingRegion) {
  // Added as integers first (wide, so extreme settings cannot overflow).
  const int64_t sum = static_cast<int64_t>(racingValue) + GetPlacingReward(placing, racingValue) +
                      GetLandingReward(landingRegion, racingValue);
  return FloorToInt(static_cast<float>(sum) * levelProgress + static_cast<float>(coinValue));
}

int32_t RewardManager::GetGameOverReward(int32_t level, int32_t placing, AirstripRegionType landingRegion,
                                         int32_t collectedCoins) {
  return GetRewardValue(1.0f, GetRacingReward(level), GetCoinReward(level, collectedCoins), placing, landingRegion);
}

int32_t RewardManager::GetCrashReward(int32_t level, float levelProgress, int32_t collectedCoins) {
  int32_t lines = LevelManager::Settings().PlayerCount();
  return GetRewardValue(levelProgress, GetRacingReward(level), GetCoinReward(level, collectedCoins), lines,
                        AirstripRegionType::Unknown);
}

}  // namespace updraft::game
