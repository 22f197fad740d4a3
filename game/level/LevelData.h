#pragma once
// One authored level: its layout seed, timing, level nodes and rival tuning.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "game/level/LevelAIData.h"
#include "game/level/LevelNode.h"
#include "game/level/RangeValue.h"
#include "game/records/DataAsset.h"

namespace updraft::game {

// A level node this level may use, with its draw weight.
struct LevelNodeData {
  float drawWeight = 1;
  Ref<LevelNode> node;  // a template

  void Visit(FieldVisitor& v) {
    Field(v, "drawWeight", drawWeight);
    Field(v, "node", node);
  }
};

struct LevelData {
  // 0 or less: a fresh seed at every build.
  int32_t randomSeed = 0;
  // Seconds of flight at the player's base speed.
  float levelTime = 0;
  std::shared_ptr<RangeValueFloat> firstObstacleTime = std::make_shared<RangeValueFloat>();
  std::shared_ptr<RangeValueFloat> obstacleTime = std::make_shared<RangeValueFloat>();
  // Entries may be absent (skipped by the draw).
  std::vector<std::shared_ptr<LevelNodeData>> nodes;
  LevelAIData aiData;

  // A node template drawn by weight, or none.
  LevelNode* GetRandomNode() const;

  void Visit(FieldVisitor& v) {
    Field(v, "randomSeed", randomSeed);
    Field(v, "levelTime", levelTime);
    Field(v, "firstObstacleTime", firstObstacleTime);
    Field(v, "obstacleTime", obstacleTime);
    Field(v, "nodes", nodes);
    Field(v, "aiData", aiData);
  }
};

class LevelDataAsset : public SettingsAsset<LevelDataAsset, LevelData> {
 public:
  static constexpr const char* kAssetType = "LevelDataAsset";
  static constexpr const char* directory = "Level";
  static constexpr const char* assetName = "Level Data";

  // The level number this record serves; several assets may share one.
  int32_t index = 0;

  void Visit(FieldVisitor& v) override {
    Field(v, "index", index);
    Field(v, "data", data);
  }

  // Every level asset under "Level", with the load logged; nothing when none.
  static std::optional<std::vector<std::shared_ptr<LevelDataAsset>>> LoadAll();
  using SettingsAsset::Unload;
  static void Unload(const std::optional<std::vector<std::shared_ptr<LevelDataAsset>>>& assets);
};

}  // namespace updraft::game
