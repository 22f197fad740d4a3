/*
 * Sizes the floor to the level and fills it with ground tiles, props and clouds. Bake measures the
 * area from the leap plain, the airstrip and the racing lines, and the filling methods then work
 * from the stored width and depth, so it must come first. Props and clouds are placed by routines
 * that spread the work over frames. If none of the filling methods is called between Bake and the
 * next Update, the floor dresses itself with its own authored models.
 */
#include "game/level/FloorBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

float FloorBehaviour::depthZero = 0.0f;

namespace {
StaticReset reset_([] { FloorBehaviour::depthZero = 0.0f; });

// A routine handle while StartRoutine runs the routine's first slice: a
// routine that ends inside that slice clears it, and then keeps no handle.
constexpr RoutineId kStarting = std::numeric_limits<RoutineId>::max();
}  // namespace

void FloorBehaviour::Visit(FieldVisitor& v) {
  Field(v, "groundHolder", groundHolder);
  Field(v, "propHolder", propHolder);
  Field(v, "cloudHolder", cloudHolder);
  int32_t maskBits = static_cast<int32_t>(propLayerMask);  // stored as a signed 32-bit set
  Field(v, "propLayerMask", maskBits);
  // Copied back only when the visitor writes into fields; a visitor that just reads leaves the
  // mask alone.
  if (v.Writes()) propLayerMask = static_cast<LayerMask>(maskBits);
  Field(v, "areaOffset", areaOffset);
  Field(v, "checkObstacleDistance", checkObstacleDistance);
  Field(v, "checkObstacleDepthOffset", checkObstacleDepthOffset);
  Field(v, "airstripPropsDistance", airstripPropsDistance);
  Field(v, "groundModel", groundModel);
  Field(v, "floorProps", floorProps);
  Field(v, "floorPropsSettings", floorPropsSettings);
  Field(v, "cloudProps", cloudProps);
  // Last: its optional height range is recorded only when present.
  Field(v, "cloudPropsSettings", cloudPropsSettings);
}

void FloorBehaviour::Bake() {
  UpdateSize();
  // Read after UpdateSize, which moves the floor to y = 0 and so may change this height.
  depthZero = groundHolder ? groundHolder->transform().position().y : transform().position().y;
  dressPending_ = true;
}

void FloorBehaviour::UpdateSize() {
  // Each pair is (low, high). A plain at x = 0, a strip at x = 500 and an areaOffset of 50 give a
  // width of (-50, 550); an end whose object is absent stays 0.
  Vec2 w(0.0f), d(0.0f);
  if (LeapPlainBehaviour* plain = LevelConstructor::leapPlain.get()) w.x = plain->transform().position().x - areaOffset;
  if (AirstripBehaviour* strip = LevelConstructor::airstrip.get()) w.y = strip->transform().position().x + areaOffset;
  // Line depths are world z while the level holder stands at z = 0.
  const LevelSettingsData settings = LevelManager::Settings();
  if (!settings.gameplayLines.empty()) {
    float lo = settings.gameplayLines.front().depth, hi = lo;
    for (const auto& line : settings.gameplayLines) {
      lo = std::min(lo, line.depth);
      hi = std::max(hi, line.depth);
    }
    d = Vec2(lo - areaOffset, hi + areaOffset);
  }
  UpdateSize(w, d);
}

void FloorBehaviour::UpdateSize(Vec2 newWidth, Vec2 newDepth) {
  width = newWidth;
  depth = newDepth;
  // The midpoint of each range, as long as high is not below low: (-50, 550) gives 550 - 300 =
  // 250.
  transform().SetPosition(Vec3(width.y - std::abs(width.y - width.x) * 0.5f, 0.0f,
                               depth.y - std::abs(depth.y - depth.x) * 0.5f));
  // One slab under the whole area, its top at the ground's height: what
  // racers crash into and what the prop test's ray finds, in place of a
  // collider per tile.
  if (BoxCollider* slab = GetComponent<BoxCollider>()) {
    const float top = groundHolder ? groundHolder->transform().localPosition().y : 0.0f;
    const Vec3 size = slab->size();
    // At least 1 on each side, so an area of no extent still leaves a slab with some volume.
    slab->SetSize(Vec3(std::max(std::abs(width.y - width.x), 1.0f), size.y, std::max(std::abs(depth.y - depth.x), 1.0f)));
    slab->SetCenter(Vec3(0.0f, top - size.y * 0.5f, 0.0f));
  }
}

void FloorBehaviour::CleanHolder(GameObject* holder) {
  if (holder) holder->scene().DestroyChildren(holder);
}

std::vector<GroundNode*> FloorBehaviour::BakeGround(GroundNode* model) {
  dressPending_ = false;
  GameObject* holder = groundHolder.get();
  CleanHolder(holder);
  std::vector<GroundNode*> tiles;
  if (!model || !holder) return tiles;
  const float s = model->size;
  // Written as a negated test so that NaN is refused too; a size of 0 would otherwise be a divisor
  // below.
  if (!(s > 0.0f)) {
    Log::Error("Ground tile {}: size {} is not positive, no tiles laid", model->gameObject().name, s);
    return tiles;
  }
  // Rounded up so that the tiles span at least the whole area: 520 m of 50 m tiles takes 11, or
  // 550 m.
  const int nx = static_cast<int>(std::ceil(std::abs(width.y - width.x) / s));
  const int nz = static_cast<int>(std::ceil(std::abs(depth.y - depth.x) / s));
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      // Steps start half the grid below the holder's origin: four tiles of 10 stand at -20, -10, 0
      // and 10.
      const Vec3 at(s * (static_cast<float>(i) - static_cast<float>(nx) * 0.5f), 0.0f,
                    s * (static_cast<float>(j) - static_cast<float>(nz) * 0.5f));
      GameObject* go = gameObject().scene().InstantiatePlaced(
          model->gameObject(), &holder->transform(), [at](GameObject& tile) { tile.transform().SetLocalPosition(at); });
      if (!go) continue;
      if (GroundNode* tile = go->GetComponent<GroundNode>()) tiles.push_back(tile);
    }
  return tiles;
}

void FloorBehaviour::Populate(const PropModels& models, const ThemePropsSettings& settings, PropCallback setCallback) {
  dressPending_ = false;
  CleanHolder(propHolder.get());
  // A fill still under way from an earlier call would go on adding props to the holder just
  // emptied.
  if (behaviourRoutine) StopRoutine(behaviourRoutine);
  behaviourRoutine = kStarting;
  const RoutineId id = StartRoutine(PopulateBehaviour(models, settings, std::move(setCallback)));
  if (behaviourRoutine == kStarting) behaviourRoutine = id;
}

void FloorBehaviour::PopulateCloud(const PropModels& models, const ThemeCloudSettings& settings,
                                   PropCallback setCallback) {
  dressPending_ = false;
  CleanHolder(cloudHolder.get());
  if (cloudBehaviourRoutine) StopRoutine(cloudBehaviourRoutine);
  cloudBehaviourRoutine = kStarting;
  const RoutineId id = StartRoutine(PopulateCloudBehaviour(models, settings, std::move(setCallback)));
  // The cloud routine starts without waiting, so a small area can be finished inside StartRoutine.
  // The 0 it wrote must then stand, or the next call would try to stop a routine that has ended.
  if (cloudBehaviourRoutine == kStarting) cloudBehaviourRoutine = id;
}

float FloorBehaviour::GetAirstripDistance(Vec3 point) const {
  AirstripBehaviour* strip = LevelConstructor::airstrip.get();
  // With no strip the answer equals the limit, so the "closer than" test in PopulateBehaviour
  // rejects nothing.
  if (!strip) return airstripPropsDistance;
  const Vec3 enter = strip->EnterPoint();
  return glm::length(Vec2(point.x - enter.x, point.z - enter.z));
}

// Needs a non-empty list, which both routines check before their loops. An empty entry in the list
// yields null, and that cell stays bare.
PropBehaviour* FloorBehaviour::PlaceProp(const PropModels& models, GameObject& holder, Vec3 position) {
  const int32_t k = Random::Range(0, static_cast<int32_t>(models.size()));
  PropBehaviour* model = models[static_cast<size_t>(k)].get();
  if (!model) return nullptr;
  // Put in place before it wakes (see Scene::InstantiatePlaced).
  GameObject* go = gameObject().scene().InstantiatePlaced(model->gameObject(), nullptr, [&](GameObject& prop) {
    prop.transform().SetParent(&holder.transform(), true);
    prop.transform().SetPosition(position);
  });
  return go ? go->GetComponent<PropBehaviour>() : nullptr;
}

// Models and settings are taken by value because the routine outlives the call that started it;
// references to the caller's objects could dangle after the first wait.
Routine FloorBehaviour::PopulateBehaviour(PropModels models, ThemePropsSettings settings, PropCallback setCallback) {
  co_await NextFixedStep{};
  // A step of 0 would never end the loops.
  const int cell = std::max(settings.assetsDistance, 1);
  const float h = areaOffset * 0.5f;
  // Read after the wait, so a resize made before the next fixed step still counts. Props keep half
  // of areaOffset from the edge: (-50, 550) with an offset of 50 becomes (-25, 525).
  const Vec2 xs(width.x + h, width.y - h), zs(depth.x + h, depth.y - h);
  GameObject* holder = propHolder ? propHolder.get() : &gameObject();
  if (models.empty()) {
    behaviourRoutine = 0;
    co_return;
  }
  const std::string& floorTag = gameObject().tag;
  const float base = holder->transform().position().y;
  // The ray starts checkObstacleDistance above the base and ends checkObstacleDepthOffset above
  // it. With 20 and -1 it is 21 long and reaches 1 below the base; ground lower than that is
  // missed and gets no prop.
  const float rayLength = checkObstacleDistance - checkObstacleDepthOffset;
  int count = 0;
  for (int x = static_cast<int>(xs.x); static_cast<float>(x) < xs.y; x += cell) {
    for (int z = static_cast<int>(zs.x); static_cast<float>(z) < zs.y; z += cell) {
      const float fx = static_cast<float>(x), fz = static_cast<float>(z);
      // Noise above the density leaves the cell bare, so a higher density fills more: at 0.4 a
      // sample of 0.35 passes and 0.5 does not.
      if (PerlinNoise(fx * settings.noiseSize, fz * settings.noiseSize) > settings.density) continue;
      const Vec3 p(fx, base, fz);
      RaycastHit hit;
      if (!Physics::Raycast(p + Vec3(0.0f, checkObstacleDistance, 0.0f), Vec3(0, -1, 0), hit, rayLength,
                            propLayerMask))
        continue;
      if (!hit.collider || hit.collider->gameObject().tag != floorTag) continue;  // something stands there
      if (GetAirstripDistance(p) < airstripPropsDistance) continue;
      PropBehaviour* prop = PlaceProp(models, *holder, Vec3(fx, hit.point.y, fz));
      if (prop && setCallback) setCallback(*prop);
      // Counts cells that passed the tests, even where PlaceProp gave nothing; skipped cells are
      // free. A limit of 0 or 1 pauses after each.
      if (++count >= settings.maxInstancesPerFrame) {
        count = 0;
        co_await EndOfFrame{};
      }
    }
  }
  behaviourRoutine = 0;
}

Routine FloorBehaviour::PopulateCloudBehaviour(PropModels models, ThemeCloudSettings settings,
                                               PropCallback setCallback) {
  const int cell = std::max(settings.assetsDistance, 1);
  GameObject* holder = cloudHolder ? cloudHolder.get() : &gameObject();
  if (models.empty()) {
    cloudBehaviourRoutine = 0;
    co_return;
  }
  const float ceiling = LevelManager::Settings().gameplaySettings.maxFlyingHeight;
  int count = 0;
  // Clouds cover the full area with no inset, ray or airstrip test, since they hang above the
  // flying ceiling unless a negative offset lowers them.
  for (int x = static_cast<int>(width.x); static_cast<float>(x) < width.y; x += cell) {
    for (int z = static_cast<int>(depth.x); static_cast<float>(z) < depth.y; z += cell) {
      const float fx = static_cast<float>(x), fz = static_cast<float>(z);
      if (PerlinNoise(fx * settings.noiseSize, fz * settings.noiseSize) > settings.density) continue;
      float height = holder->transform().position().y + ceiling;
      if (settings.maxHeightOffset) height += settings.maxHeightOffset->Random();
      PropBehaviour* cloud = PlaceProp(models, *holder, Vec3(fx, height, fz));
      if (cloud && setCallback) setCallback(*cloud);
      if (++count >= settings.maxInstancesPerFrame) {
        count = 0;
        co_await EndOfFrame{};
      }
    }
  }
  cloudBehaviourRoutine = 0;
}

void FloorBehaviour::Update() {
  // Any one of BakeGround, Populate or PopulateCloud clears the flag, so a caller that dresses the
  // floor itself must make all the calls it needs.
  if (dressPending_) DressUndressed();
}

void FloorBehaviour::DressUndressed() {
  dressPending_ = false;
  BakeGround(groundModel.get());
  Populate(floorProps, floorPropsSettings, nullptr);
  PopulateCloud(cloudProps, cloudPropsSettings, nullptr);
}

}  // namespace updraft::game
