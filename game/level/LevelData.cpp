/*
 * Draws a node template by weight for one level, and loads or unloads the level assets as a whole
 * list through the shared DataAsset helpers.
 */
#include "game/level/LevelData.h"

#include "engine/core/Random.h"

namespace updraft::game {

LevelNode* LevelData::GetRandomNode() const {
  if (nodes.empty()) return nullptr;
  float sum = 0.0f;
  for (const auto& entry : nodes)
    if (entry) sum += entry->drawWeight;
  const float pick = Random::Range(0.0f, sum);
  float total = 0.0f;
  for (const auto& entry : nodes) {
    if (!entry) continue;
    total += entry->drawWeight;
    // Weights 1 and 3 sum to 4: a pick of 2.5 passes the running total 1 and stops at 4.
    if (pick <= total) return entry->node.get();
  }
  return nullptr;
}

std::optional<std::vector<std::shared_ptr<LevelDataAsset>>> LevelDataAsset::LoadAll() {
  return DataAsset::ResourceLoadAllAsset<LevelDataAsset>(directory, true);
}

void LevelDataAsset::Unload(const std::optional<std::vector<std::shared_ptr<LevelDataAsset>>>& assets) {
  DataAsset::ResourceUnloadAll<LevelDataAsset>(assets);
}

}  // namespace updraft::game
