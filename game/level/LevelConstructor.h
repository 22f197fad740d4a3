#pragma once
// Builds the playing field of a race from one level record: the leap plain,
// the level nodes of every racing line, the boost rings and their coins, the
// airstrip, the floor and the background. The built pieces stay in static
// holders that the racers, the rivals' pilots, the floor and the themes read.
//
// Level coordinates: the origin is the asset holder's world position, the
// race runs along +x, each racing line sits at its depth (z), heights are y.
// Distances along x are times multiplied by the player's base speed, so a
// level keeps its timing as the speed upgrade grows.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CoinBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelData.h"
#include "game/level/LevelNode.h"
#include "game/level/LevelSettings.h"

namespace updraft::game {

class LevelConstructor : public Component {
  UPDRAFT_COMPONENT(LevelConstructor)

 public:
  // Authored.
  Ref<FloorBehaviour> floorContent;            // may be absent
  Ref<BackgroundBehaviour> backgroundContent;  // may be absent
  Ref<GameObject> levelHolder;                 // the plain, the nodes and the airstrip
  Ref<GameObject> collectableHolder;           // the rings and coins

  // The pieces of the last build.
  static Ref<FloorBehaviour> floor;  // set by the first build that finds a floor, never cleared
  static Ref<LeapPlainBehaviour> leapPlain;
  static Ref<AirstripBehaviour> airstrip;
  // Per racing line, the placed nodes in forward order; an entry is empty
  // where no node template was drawn.
  static std::vector<std::vector<Ref<LevelNode>>> nodeLines;
  // Per racing line, its boost rings in forward order.
  static std::vector<std::vector<Ref<BoostRingBehaviour>>> ringLines;
  static float levelPivot;   // world x of the level start
  static float levelLenght;  // metres: base speed x levelTime
  // The user's flying speed the layout is spaced for: the speed upgrade the
  // user has bought. The level is built below the profile and the upgrades,
  // so the game says where the speed comes from (RegisterGameComponents).
  static std::function<float()> baseSpeed;

  // Parent of the plain, the nodes and the airstrip; of the rings and coins.
  // Each is the constructor's own object when unset. Holders are expected
  // unrotated and unscaled, so local offsets are world offsets.
  GameObject& AssetHolder() const;
  GameObject& PropsHolder() const;

  // Builds the level for the player's level number.
  void BakeLevel(int32_t level);
  // Puts a racer (any component on it) on the start point of a line.
  void SetCharacterLeapPosition(Component* character, int32_t lineIndex);
  // Fraction of the level passed at a world point: 0 at or before its start,
  // 1 at or past its end, linear in x between.
  static float GetLevelProgress(Vec3 worldPoint);
  // Every present ring point of every present node, node by node.
  static std::vector<Transform*> GetBoostRingTransforms(const std::vector<Ref<LevelNode>>& nodes);
  // The world positions of GetBoostRingTransforms, in the same order.
  static std::vector<Vec3> GetBoostRingPositions(const std::vector<Ref<LevelNode>>& nodes);

  // True while the coins of the last build are still being placed (a slice
  // a frame after the first, see MakeCoins).
  bool IsPlacingCoins() const { return coinRoutine_ != 0; }

  void Visit(FieldVisitor& v) override;

 private:
  void MakeLevel(const LevelData& level, const LevelSettings& settings, const std::vector<LevelLineSettings>& lines,
                 const LevelStaticModels& models);
  void MakeLeepPlain(const LevelStaticModels& models, const LevelSettings& settings);
  void MakeLevelLine(const LevelData& level, const LevelLineSettings& line, int32_t lineIndex);
  LevelNode* InstanceNode(LevelNode* model, Vec3 position, int32_t lineIndex);
  std::vector<Ref<BoostRingBehaviour>> MakeBoostRings(const std::vector<Ref<LevelNode>>& nodes,
                                                      const LevelStaticModels& models);
  BoostRingBehaviour* InstanceBoostRing(BoostRingBehaviour* model, Vec3 position);
  void MakeCoins(const std::vector<Ref<BoostRingBehaviour>>& rings, const LevelSettings& settings,
                 const LevelStaticModels& models, std::vector<Vec3>& spots);
  CoinBehaviour* InstanceCoin(CoinBehaviour* model, Vec3 position);
  Routine PlaceCoins(Ref<CoinBehaviour> model, std::vector<Vec3> spots);
  RoutineId coinRoutine_ = 0;
  void MakeAirstrip(const LevelData& level, const LevelSettings& settings, const LevelStaticModels& models,
                    float depth);
  void MakeFloor();
  void MakeBackground();
  void CleanLevelAssets();
  static void CleanTransformChilds(GameObject* holder);
  static float GetBaseSpeed();
};

}  // namespace updraft::game
