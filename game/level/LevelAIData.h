#pragma once
// How the rivals of a level fly: their upgrade levels and reaction times.
#include <memory>
#include <vector>

#include "game/level/RangeValue.h"
#include "game/records/RecordFields.h"

namespace updraft::game {

// One weighted entry of a level's reaction table.
struct AIRectionData {
  float weight = 0;
  std::shared_ptr<RangeValueFloat> timer = std::make_shared<RangeValueFloat>();

  // A reaction time in seconds drawn from the weighted table; 0 for no table.
  static float GetReactionTime(const std::vector<AIRectionData>& reactions);

  void Visit(FieldVisitor& v) {
    Field(v, "weight", weight);
    Field(v, "timer", timer);
  }
};

// Turns a random upgrade level into a rival's speed: valueMultiplier x the
// table's value + a draw from valueOffset.
struct AIUpgradeStatus {
  std::shared_ptr<RangeValueInt> levelRange = std::make_shared<RangeValueInt>();
  float valueMultiplier = 0;
  std::shared_ptr<RangeValueFloat> valueOffset = std::make_shared<RangeValueFloat>();

  AIUpgradeStatus() = default;
  AIUpgradeStatus(int32_t minLevel, int32_t maxLevel, float multiplier,
                  std::shared_ptr<RangeValueFloat> offset = nullptr)
      : levelRange(std::make_shared<RangeValueInt>(minLevel, maxLevel)),
        valueMultiplier(multiplier),
        valueOffset(offset ? std::move(offset) : std::make_shared<RangeValueFloat>(0.0f, 0.0f)) {}

  float GetValue(float baseValue) const;

  void Visit(FieldVisitor& v) {
    Field(v, "levelRange", levelRange);
    Field(v, "valueMultiplier", valueMultiplier);
    Field(v, "valueOffset", valueOffset);
  }
};

struct LevelAIData {
  AIUpgradeStatus speedStatus;
  AIUpgradeStatus boostStatus;
  std::vector<AIRectionData> rectionDatas;

  void Visit(FieldVisitor& v) {
    Field(v, "speedStatus", speedStatus);
    Field(v, "boostStatus", boostStatus);
    Field(v, "rectionDatas", rectionDatas);
  }
};

}  // namespace updraft::game
