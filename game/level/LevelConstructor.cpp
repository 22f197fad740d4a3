#include "game/level/LevelConstructor.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

Ref<FloorBehaviour> LevelConstructor::floor;
Ref<LeapPlainBehaviour> LevelConstructor::leapPlain;
Ref<AirstripBehaviour> LevelConstructor::airstrip;
std::vector<std::vector<Ref<LevelNode>>> LevelConstructor::nodeLines;
std::vector<std::vector<Ref<BoostRingBehaviour>>> LevelConstructor::ringLines;
float LevelConstructor::levelPivot = 0.0f;
float LevelConstructor::levelLenght = 0.0f;

namespace {
StaticReset reset_([] {
  LevelConstructor::floor = nullptr;
  LevelConstructor::leapPlain = nullptr;
  LevelConstructor::airstrip = nullptr;
  LevelConstructor::nodeLines.clear();
  LevelConstructor::ringLines.clear();
  LevelConstructor::levelPivot = 0.0f;
  LevelConstructor::levelLenght = 0.0f;
});
}  // namespace

void LevelConstructor::Visit(FieldVisitor& v) {
  Field(v, "floorContent", floorContent);
  Field(v, "backgroundContent", backgroundContent);
  Field(v, "levelHolder", levelHolder);
  Field(v, "collectableHolder", collectableHolder);
}

GameObject& LevelConstructor::AssetHolder() const { return levelHolder ? *levelHolder : gameObject(); }
GameObject& LevelConstructor::PropsHolder() const { return collectableHolder ? *collectableHolder : gameObject(); }

void LevelConstructor::BakeLevel(int32_t level) {
  // The layout of nodes, rings, coins and airstrip is built here; until it
  // is, the level is its start point alone.
  (void)level;
  levelPivot = AssetHolder().transform().position().x;
}

void LevelConstructor::SetCharacterLeapPosition(Component* character, int32_t lineIndex) {
  LevelSettingsData s = LevelManager::Settings();
  if (s.gameplayLines.empty() || !character) return;
  const Vec3 h = AssetHolder().transform().position();
  const int32_t last = static_cast<int32_t>(s.gameplayLines.size()) - 1;
  const float d = s.gameplayLines[static_cast<size_t>(std::clamp(lineIndex, 0, last))].depth;
  character->transform().SetPosition(
      Vec3(h.x - s.gameplaySettings.leapCharacterOffset, h.y + s.gameplaySettings.leapHeight, h.z + d));
}

float LevelConstructor::GetLevelProgress(Vec3 worldPoint) {
  const float x = worldPoint.x;
  const float end = levelPivot + levelLenght;
  if (x <= levelPivot) return 0.0f;
  if (x >= end) return 1.0f;
  return (x - levelPivot) / (end - levelPivot);
}

}  // namespace updraft::game
