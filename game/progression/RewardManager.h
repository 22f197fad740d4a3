#pragma once
// The coins a finished or crashed race pays.
#include <cstdint>

#include "game/level/AirstripRegionType.h"
#include "game/progression/RewardBreakdown.h"
#include "game/progression/RewardData.h"

namespace updraft::game {

class RewardManager {
 public:
  static int32_t GetGameOverReward(int32_t level, int32_t placing, AirstripRegionType landingRegion,
                                   int32_t collectedCoins);
  static int32_t GetCrashReward(int32_t level, float levelProgress, int32_t collectedCoins);
  // The same rewards, part by part; `total` is what the two calls above return.
  static RewardBreakdown GetGameOverBreakdown(int32_t level, int32_t placing, AirstripRegionType landingRegion,
                                              int32_t collectedCoins);
  static RewardBreakdown GetCrashBreakdown(int32_t level, float levelProgress, int32_t collectedCoins);

  static bool isInitialized;
  static RewardData settingsData;

 private:
  static RewardData Settings();
  static void Initialize();
  static int32_t GetRewardValue(float levelProgress, int32_t racingValue, int32_t coinValue, int32_t placing,
                                AirstripRegionType landingRegion);
  // Works out every part and the total into one record.
  static RewardBreakdown MakeBreakdown(int32_t level, float levelProgress, int32_t collectedCoins, int32_t placing,
                                       AirstripRegionType landingRegion);
  static int32_t GetRacingReward(int32_t level);
  static int32_t GetRacingReward(int32_t level, float levelValue);
  static int32_t GetCoinReward(int32_t level, int32_t collectedCoins);
  static int32_t GetPlacingReward(int32_t placing, int32_t racingValue);
  static int32_t GetLandingReward(AirstripRegionType landingRegion, int32_t racingValue);
};

}  // namespace updraft::game
