#pragma once
// How one race's reward was made, part by part, for the game-over receipt.
#include <cstdint>

#include "game/level/AirstripRegionType.h"

namespace updraft::game {

struct RewardBreakdown {
  bool crashed = false;            // a crash pays the race's parts by the share flown
  int32_t level = 0;               // zero-based level number the race was flown on
  int32_t placing = -1;            // the placing the bonus was looked up for
  AirstripRegionType landingRegion = AirstripRegionType::Unknown;
  float levelProgress = 1.0f;      // share of the level flown, 0 to 1 (1 for a landing)
  int32_t collectedCoins = 0;
  int32_t raceValue = 0;           // the level's value
  int32_t placingBonus = 0;
  int32_t landingBonus = 0;
  int32_t coinValue = 0;           // paid in full, even after a crash
  int32_t total = 0;               // what the race pays

  bool operator==(const RewardBreakdown&) const = default;
};

}  // namespace updraft::game
