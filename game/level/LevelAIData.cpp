/*
 * Draws rival reaction times by weight and scales upgrade values.
 */
#include "game/level/LevelAIData.h"

#include "engine/core/Random.h"

namespace updraft::game {

float AIRectionData::GetReactionTime(const std::vector<AIRectionData>& reactions) {
  if (reactions.empty()) return 0.0f;
  float sum = 0.0f;
  for (const auto& r : reactions) sum += r.weight;
  const float pick = Random::Range(0.0f, sum);
  float total = 0.0f;
  for (const auto& r : reactions) {
    total += r.weight;
    // With weights 1 and 3, a pick of 2.5 exceeds the first total, 1, and lands on the second, 4.
    if (total >= pick) return r.timer ? r.timer->Random() : 0.0f;
  }
  return 0.0f;
}

float AIUpgradeStatus::GetValue(float baseValue) const {
  return valueMultiplier * baseValue + (valueOffset ? valueOffset->Random() : 0.0f);
}

}  // namespace updraft::game
