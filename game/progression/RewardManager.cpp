/*
 * Turns the outcome of a race into coins. A finish and a crash both run through MakeBreakdown,
 * which works out each part from the level and the authored rates and then has GetRewardValue form
 * the total; the two plain reward calls just return that total, so the receipt and the payment
 * cannot differ. The rates are loaded on first use and kept in static state, and the helpers reach
 * them through Settings(), so callers need no setup call.
 */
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
  // The flag goes back together with the data: with the data alone cleared, Initialize would
  // return early and every rate would read as zero.
  RewardManager::isInitialized = false;
  RewardManager::settingsData = {};
});

// Floors to an integer; authored values far out of range saturate rather
// than wrap.
int32_t FloorToInt(float x) {
  const float f = std::floor(x);
  // Only NaN differs from itself; it pays nothing, since converting it to an integer is undefined.
  if (!(f == f)) return 0;
  // The bound is 2^31 because a float cannot hold INT32_MAX exactly; everything below it converts
  // without overflow.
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
  // Levels count from zero, so the first one pays one full levelValue. Level 4 at 12.5 gives 5 *
  // 12.5 = 62.5, floored to 62.
  return FloorToInt(static_cast<float>(level + 1) * levelValue);
}

int32_t RewardManager::GetCoinReward(int32_t level, int32_t collectedCoins) {
  // Floored once, after all coins are multiplied, so fractions per coin still add up: a rate of
  // 0.25 on level 2 with 7 coins gives 0.75 * 7 = 5.25, so 5.
  return FloorToInt((Settings().levelCoinMultiplier * static_cast<float>(level + 1)) * static_cast<float>(collectedCoins));
}

int32_t RewardManager::GetPlacingReward(int32_t placing, int32_t racingValue) {
  RewardData s = Settings();
  // Stays 0 for a placing outside 0 to 2, which then earns no bonus.
  float m = 0;
  if (placing == 0) m = s.firstPlacingsMultiplier;
  else if (placing == 1) m = s.secondPlacingsMultiplier;
  else if (placing == 2) m = s.thirdPlacingsMultiplier;
  return FloorToInt(m * static_cast<float>(racingValue));
}

int32_t RewardManager::GetLandingReward(AirstripRegionType landingRegion, int32_t racingValue) {
  RewardData s = Settings();
  // The first entry for a region wins; a later duplicate is ignored.
  for (const auto& entry : s.landingRewards)
    if (entry.type == landingRegion) return FloorToInt(static_cast<float>(racingValue) * entry.multiplier);
  return 0;
}

RewardBreakdown RewardManager::MakeBreakdown(int32_t level, float levelProgress, int32_t collectedCoins,
                                             int32_t placing, AirstripRegionType landingRegion) {
  RewardBreakdown b;
  b.level = level;
  b.placing = placing;
  b.landingRegion = landingRegion;
  b.levelProgress = levelProgress;
  b.collectedCoins = collectedCoins;
  // The race value comes first because both bonuses are fractions of it.
  b.raceValue = GetRacingReward(level);
  b.coinValue = GetCoinReward(level, collectedCoins);
  b.placingBonus = GetPlacingReward(placing, b.raceValue);
  b.landingBonus = GetLandingReward(landingRegion, b.raceValue);
  // The bonuses are worked out again inside from the same inputs. The parts stored above stay
  // unscaled, so after a crash they add up to more than the total unless the whole level was
  // flown.
  b.total = GetRewardValue(levelProgress, b.raceValue, b.coinValue, placing, landingRegion);
  return b;
}

// The parts are floored one by one; the race's three are added as integers
// (wide, so extreme settings cannot overflow), scaled by the share flown, and
// the coins are added unscaled.
int32_t RewardManager::GetRewardValue(float levelProgress, int32_t racingValue, int32_t coinValue, int32_t placing,
                                      AirstripRegionType landingRegion) {
  const int64_t sum = static_cast<int64_t>(racingValue) + GetPlacingReward(placing, racingValue) +
                      GetLandingReward(landingRegion, racingValue);
  // With a race sum of 25, half the level flown and 5 for coins, 12.5 + 5 = 17.5 pays 17: the
  // scaled share is not floored before the coins join it.
  return FloorToInt(static_cast<float>(sum) * levelProgress + static_cast<float>(coinValue));
}

RewardBreakdown RewardManager::GetGameOverBreakdown(int32_t level, int32_t placing, AirstripRegionType landingRegion,
                                                    int32_t collectedCoins) {
  return MakeBreakdown(level, 1.0f, collectedCoins, placing, landingRegion);
}

// A crash looks the placing bonus up for one past the last placing (the
// number of racing lines) and the landing bonus for no region.
RewardBreakdown RewardManager::GetCrashBreakdown(int32_t level, float levelProgress, int32_t collectedCoins) {
  RewardBreakdown b = MakeBreakdown(level, levelProgress, collectedCoins, LevelManager::Settings().PlayerCount(),
                                    AirstripRegionType::Unknown);
  b.crashed = true;
  return b;
}

int32_t RewardManager::GetGameOverReward(int32_t level, int32_t placing, AirstripRegionType landingRegion,
                                         int32_t collectedCoins) {
  return GetGameOverBreakdown(level, placing, landingRegion, collectedCoins).total;
}

int32_t RewardManager::GetCrashReward(int32_t level, float levelProgress, int32_t collectedCoins) {
  return GetCrashBreakdown(level, levelProgress, collectedCoins).total;
}

}  // namespace updraft::game
