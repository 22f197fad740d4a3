#pragma once
// Builds the playing field of a race from one level record: the leap plain,
// the level nodes of every racing line, the boost rings and their coins, the
// airstrip, the floor and the background. The built pieces stay in static
// holders that the racers, the rivals' pilots, the floor and the themes read.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelNode.h"

namespace updraft::game {

class LevelConstructor : public Component {
  UPDRAFT_COMPONENT(LevelConstructor)

 public:
  // Authored.
  Ref<FloorBehaviour> floorContent;
  Ref<BackgroundBehaviour> backgroundContent;
  Ref<GameObject> levelHolder;
  Ref<GameObject> collectableHolder;

  // The pieces of the last build.
  static Ref<FloorBehaviour> floor;
  static Ref<LeapPlainBehaviour> leapPlain;
  static Ref<AirstripBehaviour> airstrip;
  static std::vector<std::vector<Ref<LevelNode>>> nodeLines;
  static std::vector<std::vector<Ref<BoostRingBehaviour>>> ringLines;
  static float levelPivot;
  static float levelLenght;

  // Parent of the plain, the nodes and the airstrip; of the rings and coins.
  GameObject& AssetHolder() const;
  GameObject& PropsHolder() const;

  // Builds the level for the player's level number.
  void BakeLevel(int32_t level);
  // Puts a racer (any component on it) on the start point of a line.
  void SetCharacterLeapPosition(Component* character, int32_t lineIndex);
  // Fraction of the level passed at a world point: 0 at or before its start,
  // 1 at or past its end, linear in x between.
  static float GetLevelProgress(Vec3 worldPoint);

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
