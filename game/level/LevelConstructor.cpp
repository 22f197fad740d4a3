#include "game/level/LevelConstructor.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/io/Clock.h"
#include "game/level/LevelManager.h"
#include "game/level/ObstacleBehaviour.h"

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

// A line never holds more nodes than this. Authored node times are seconds
// apart; a time so small that a line would need more nodes is broken content,
// and building it would stall the frame.
constexpr int kMaxNodesPerLine = 2000;

// Coins placed per frame: the first slice inside the build, the rest one
// slice a frame after (the next frame's, not the end of the build's frame,
// which would put two slices in the build's frame).
constexpr size_t kCoinsPerFrame = 60;
// The coin routine's handle while its first slice runs inside the build: a
// routine that ends inside it clears it, and then keeps no handle.
constexpr RoutineId kPlacingCoins = std::numeric_limits<RoutineId>::max();

// A copy of a model's object placed under a holder, unturned, at a position
// (local to the holder, or in the world) and the copy's component of the
// model's type: how every piece of a level is instanced. The copy is put in
// place before it wakes, so its colliders join the physics world where they
// stand (hundreds of coins and nodes made at one spot and moved afterwards
// would all overlap each other in the broadphase first).
enum class At { Local, World };
template <class T>
T* PlaceModel(T* model, GameObject& holder, Vec3 position, At at) {
  if (!model) return nullptr;
  GameObject* go = holder.scene().InstantiatePlaced(model->gameObject(), &holder.transform(), [&](GameObject& copy) {
    copy.transform().SetLocalRotation(Quat(1, 0, 0, 0));
    if (at == At::Local) copy.transform().SetLocalPosition(position);
    else copy.transform().SetPosition(position);
  });
  return go ? go->GetComponent<T>() : nullptr;
}
}  // namespace

void LevelConstructor::Visit(FieldVisitor& v) {
  Field(v, "floorContent", floorContent);
  Field(v, "backgroundContent", backgroundContent);
  Field(v, "levelHolder", levelHolder);
  Field(v, "collectableHolder", collectableHolder);
}

GameObject& LevelConstructor::AssetHolder() const { return levelHolder ? *levelHolder : gameObject(); }
GameObject& LevelConstructor::PropsHolder() const { return collectableHolder ? *collectableHolder : gameObject(); }

std::function<float()> LevelConstructor::baseSpeed;

float LevelConstructor::GetBaseSpeed() { return baseSpeed ? baseSpeed() : 0.0f; }

void LevelConstructor::BakeLevel(int32_t level) {
  const LevelSettingsData settings = LevelManager::Settings();
  const LevelData data = LevelManager::GetLevel(level);
  MakeLevel(data, settings.gameplaySettings, settings.gameplayLines, settings.gameplayModels);
}

void LevelConstructor::MakeLevel(const LevelData& level, const LevelSettings& settings,
                                 const std::vector<LevelLineSettings>& lines, const LevelStaticModels& models) {
  CleanLevelAssets();
  levelPivot = AssetHolder().transform().position().x;
  MakeLeepPlain(models, settings);
  nodeLines.clear();
  ringLines.clear();

  // The layout follows the level's seed; a seed of 0 or less draws a new one.
  const int32_t seed =
      level.randomSeed > 0 ? level.randomSeed : Random::Range(1, std::numeric_limits<int32_t>::max());
  Random::InitState(seed);
  for (size_t i = 0; i < lines.size(); ++i) MakeLevelLine(level, lines[i], static_cast<int32_t>(i));
  std::vector<Vec3> coinSpots;
  for (const auto& nodes : nodeLines) {
    std::vector<Ref<BoostRingBehaviour>> rings = MakeBoostRings(nodes, models);
    ringLines.push_back(rings);
    MakeCoins(rings, settings, models, coinSpots);
  }
  // The coins, line by line and ring by ring: a slice now, the rest a slice
  // a frame (a long level has a thousand, well ahead of the racers).
  coinRoutine_ = kPlacingCoins;
  const RoutineId coins = StartRoutine(PlaceCoins(models.coinModel, std::move(coinSpots)));
  if (coinRoutine_ == kPlacingCoins) coinRoutine_ = coins;
  MakeAirstrip(level, settings, models, lines.empty() ? 0.0f : lines.front().depth);

  // Everything after the layout (scenery, themes, the rivals) draws from the clock.
  Random::InitState(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Clock::NowTicks()))));
  MakeFloor();
  MakeBackground();
}

void LevelConstructor::MakeLeepPlain(const LevelStaticModels& models, const LevelSettings& settings) {
  leapPlain = nullptr;
  if (LeapPlainBehaviour* model = models.leapPlainModel.get())
    leapPlain = PlaceModel(model, AssetHolder(), Vec3(0.0f, settings.leapHeight, 0.0f), At::Local);
}

void LevelConstructor::MakeLevelLine(const LevelData& level, const LevelLineSettings& line, int32_t lineIndex) {
  const float speed = GetBaseSpeed();
  Vec3 position(0.0f, 0.0f, line.depth);
  std::vector<Ref<LevelNode>> nodes;
  levelLenght = speed * level.levelTime;

  float distance = 0.0f;
  bool first = true;
  while (distance < levelLenght) {
    RangeValueFloat* range = first ? level.firstObstacleTime.get() : level.obstacleTime.get();
    const float t = range ? range->Random() : 0.0f;
    if (!(t > 0.0f)) break;
    distance += speed * t;
    if (distance >= levelLenght) break;
    if (static_cast<int>(nodes.size()) >= kMaxNodesPerLine) {
      Log::Error("Level line at depth {}: node times too short, stopped after {} nodes", line.depth,
                 kMaxNodesPerLine);
      break;
    }
    position.x = distance;
    nodes.emplace_back(InstanceNode(level.GetRandomNode(), position, lineIndex));
    first = false;
  }
  nodeLines.push_back(std::move(nodes));
}

LevelNode* LevelConstructor::InstanceNode(LevelNode* model, Vec3 position, int32_t lineIndex) {
  LevelNode* node = PlaceModel(model, AssetHolder(), position, At::Local);
  if (!node) return nullptr;
  // Node templates are shared by every line: the birds and clouds of this
  // copy act on the racer of the line it stands on.
  for (ObstacleBehaviour* obstacle : node->gameObject().GetComponentsInChildren<ObstacleBehaviour>(true))
    obstacle->lineIndex = lineIndex;
  return node;
}

std::vector<Transform*> LevelConstructor::GetBoostRingTransforms(const std::vector<Ref<LevelNode>>& nodes) {
  std::vector<Transform*> points;
  for (const auto& node : nodes) {
    if (!node) continue;
    for (const auto& point : node->floatingPoints)
      if (Transform* t = point.get()) points.push_back(t);
  }
  return points;
}

std::vector<Vec3> LevelConstructor::GetBoostRingPositions(const std::vector<Ref<LevelNode>>& nodes) {
  std::vector<Vec3> positions;
  for (Transform* t : GetBoostRingTransforms(nodes)) positions.push_back(t->position());
  return positions;
}

std::vector<Ref<BoostRingBehaviour>> LevelConstructor::MakeBoostRings(const std::vector<Ref<LevelNode>>& nodes,
                                                                      const LevelStaticModels& models) {
  std::vector<Ref<BoostRingBehaviour>> rings;
  BoostRingBehaviour* model = models.boostRingModel.get();
  if (nodes.empty() || !model) return rings;
  for (Transform* point : GetBoostRingTransforms(nodes)) rings.emplace_back(InstanceBoostRing(model, point->position()));
  return rings;
}

BoostRingBehaviour* LevelConstructor::InstanceBoostRing(BoostRingBehaviour* model, Vec3 position) {
  return PlaceModel(model, PropsHolder(), position, At::World);
}

void LevelConstructor::MakeCoins(const std::vector<Ref<BoostRingBehaviour>>& rings, const LevelSettings& settings,
                                 const LevelStaticModels& models, std::vector<Vec3>& spots) {
  CoinBehaviour* model = models.coinModel.get();
  if (rings.empty() || !model) return;
  for (const auto& ring : rings) {
    if (!ring) continue;
    const Vec3 origin = ring->transform().position();
    for (int32_t k = 1; k <= settings.coinCountByBoost; ++k)
      spots.push_back(origin + Vec3(settings.coinOffsetDistance * static_cast<float>(k), 0.0f, 0.0f));
  }
}

Routine LevelConstructor::PlaceCoins(Ref<CoinBehaviour> model, std::vector<Vec3> spots) {
  size_t placed = 0;
  while (placed < spots.size()) {
    if (!model) break;
    const size_t end = std::min(spots.size(), placed + kCoinsPerFrame);
    for (; placed < end; ++placed) InstanceCoin(model.get(), spots[placed]);
    if (placed < spots.size()) co_await NextFrame{};
  }
  coinRoutine_ = 0;
}

CoinBehaviour* LevelConstructor::InstanceCoin(CoinBehaviour* model, Vec3 position) {
  return PlaceModel(model, PropsHolder(), position, At::World);
}

void LevelConstructor::MakeAirstrip(const LevelData& level, const LevelSettings& settings,
                                    const LevelStaticModels& models, float depth) {
  airstrip = nullptr;
  AirstripBehaviour* model = models.airstipModel.get();
  if (!model) return;
  GameObject* go = AssetHolder().scene().Instantiate(model->gameObject(), &AssetHolder().transform());
  AirstripBehaviour* strip = go ? go->GetComponent<AirstripBehaviour>() : nullptr;
  if (!strip) return;
  airstrip = strip;
  strip->Initialize();

  // Shift the strip across so that the player's landing lane lies on the first line.
  float lane = 0.0f;
  if (!strip->landingDepth.empty()) {
    const int32_t last = static_cast<int32_t>(strip->landingDepth.size()) - 1;
    const int32_t i = std::clamp(LevelManager::Settings().gameplaySettings.userLandingIndex, 0, last);
    lane = strip->landingDepth[static_cast<size_t>(i)];
  }
  go->transform().SetLocalRotation(Quat(1, 0, 0, 0));
  go->transform().SetLocalPosition(
      Vec3(GetBaseSpeed() * level.levelTime + settings.landingDistance, 0.0f, depth - lane));
}

void LevelConstructor::MakeFloor() {
  if (FloorBehaviour* f = floorContent.get()) {
    f->Bake();
    floor = f;
  }
}

void LevelConstructor::MakeBackground() {
  if (BackgroundBehaviour* b = backgroundContent.get()) b->Bake();
}

void LevelConstructor::CleanLevelAssets() {
  if (coinRoutine_) StopRoutine(coinRoutine_);
  coinRoutine_ = 0;
  leapPlain = nullptr;
  airstrip = nullptr;
  nodeLines.clear();
  CleanTransformChilds(&AssetHolder());
  CleanTransformChilds(&PropsHolder());
}

void LevelConstructor::CleanTransformChilds(GameObject* holder) {
  if (holder) holder->scene().DestroyChildren(holder);
}

void LevelConstructor::SetCharacterLeapPosition(Component* character, int32_t lineIndex) {
  const LevelSettingsData s = LevelManager::Settings();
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
