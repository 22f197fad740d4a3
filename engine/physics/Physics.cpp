/*
 * Forwards physics queries and gravity calls to the world of the active scene, and owns the one
 * layer matrix that all worlds share. Each forwarding call looks the world up afresh, so nothing
 * here holds on to a scene. The matrix is filled lazily: its readers and its setter load the
 * project settings first if that has not happened since the last reset. The Bullet side reads the
 * same rows through LayerMatrix().
 */
#include "engine/physics/Physics.h"

#include <array>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsMatrix.h"
#include "engine/physics/Rigidbody.h"

namespace updraft {

namespace {
// Row i: the layers that touch layer i. Symmetric.
std::array<LayerMask, Layers::kCount> g_matrix = [] {
  std::array<LayerMask, Layers::kCount> m{};
  m.fill(kAllLayers);
  return m;
}();
bool g_matrixLoaded = false;

// Only lowers the flag, so the settings are read again at the next use, not here. Changes made
// through IgnoreLayerCollision are lost.
void ResetMatrix() {
  g_matrix.fill(kAllLayers);
  g_matrixLoaded = false;
}
StaticReset reset_([] { ResetMatrix(); });

void EnsureLoaded() {
  if (!g_matrixLoaded) Physics::LoadSettings();
}

// Guards both the row index and the shift: shifting a 32-bit value by a negative count or by 32 or
// more is undefined.
bool ValidLayer(int l) { return l >= 0 && l < Layers::kCount; }

// Writes both rows to keep the matrix symmetric. SetPair(2, 5, false) clears bit 5 of row 2 and
// bit 2 of row 5. Both layers must already be valid.
void SetPair(int a, int b, bool collide) {
  auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
  if (collide) {
    g_matrix[ua] |= 1u << b;
    g_matrix[ub] |= 1u << a;
  } else {
    g_matrix[ua] &= ~(1u << b);
    g_matrix[ub] &= ~(1u << a);
  }
}

// Adds a world to a scene that has none, so even a query or a gravity read can create one. Null
// only when no scene is active.
PhysicsWorld* ActiveWorld() {
  Scene* s = Scene::Active();
  return s ? &s->GetOrAddSystem<PhysicsWorld>() : nullptr;
}
}  // namespace

namespace physics_detail {
// Points into the static array, which is only ever rewritten in place, so later changes show
// through a pointer already held.
const LayerMask* LayerMatrix() {
  EnsureLoaded();
  return g_matrix.data();
}
}  // namespace physics_detail

void Physics::LoadSettings() {
  // Set before reading, so every early return below counts as loaded and a missing or broken asset
  // is not read and logged again at each use.
  g_matrixLoaded = true;
  g_matrix.fill(kAllLayers);
  // Must come before the NameToLayer calls below, which resolve the names it reads.
  Layers::Load();
  auto doc = Resources::ReadDocument("Settings/Project Settings", false);
  if (!doc) {
    Log::Info("Physics: no project settings; every layer touches every layer");
    return;
  }
  auto it = doc->data.find("collisionMatrix");
  if (it == doc->data.end()) return;
  if (!it->is_array()) {
    Log::Error("Physics: {}: \"collisionMatrix\" is not a list; every layer touches every layer", doc->file);
    return;
  }
  for (const auto& entry : *it) {
    auto layerIt = entry.is_object() ? entry.find("layer") : entry.end();
    if (!entry.is_object() || layerIt == entry.end() || !layerIt->is_string()) {
      Log::Error("Physics: {}: a collisionMatrix entry has no \"layer\" name; skipped", doc->file);
      continue;
    }
    int a = Layers::NameToLayer(layerIt->get<std::string>());
    if (a < 0) {
      Log::Error("Physics: {}: collisionMatrix names unknown layer \"{}\"; skipped", doc->file,
                 layerIt->get<std::string>());
      continue;
    }
    auto ignoreIt = entry.find("ignore");
    if (ignoreIt == entry.end()) continue;
    if (!ignoreIt->is_array()) {
      Log::Error("Physics: {}: \"ignore\" of layer \"{}\" is not a list; skipped", doc->file,
                 layerIt->get<std::string>());
      continue;
    }
    for (const auto& other : *ignoreIt) {
      // A value that is not a string shares -1 with an unknown name, hence dump() in the message,
      // which can print either.
      int b = other.is_string() ? Layers::NameToLayer(other.get<std::string>()) : -1;
      if (b < 0) {
        Log::Error("Physics: {}: layer \"{}\" ignores an unknown layer {}; skipped", doc->file,
                   layerIt->get<std::string>(), other.dump());
        continue;
      }
      // Entries can only switch pairs off, so their order does not matter, and naming a pair under
      // one of its layers is enough.
      SetPair(a, b, false);
    }
  }
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  // Loading has to come first: a later lazy load would refill the matrix and wipe out this change.
  EnsureLoaded();
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return;
  SetPair(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  // An invalid layer counts as ignored, in line with the empty mask from GetLayerCollisionMask.
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return true;
  EnsureLoaded();
  return (g_matrix[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

LayerMask Physics::GetLayerCollisionMask(int layer) {
  if (!ValidLayer(layer)) return 0;
  EnsureLoaded();
  return g_matrix[static_cast<size_t>(layer)];
}

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                           QueryTriggerInteraction triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) return std::nullopt;
  return w->Raycast(origin, direction, maxDistance, mask, triggers);
}

// `hit` is written only when the result is true.
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  PhysicsWorld* w = ActiveWorld();
  return w && w->Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

bool Physics::RaycastAny(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                         QueryTriggerInteraction triggers, const std::function<bool(const RaycastHit&)>& accept) {
  PhysicsWorld* w = ActiveWorld();
  return w && w->RaycastAny(origin, direction, maxDistance, mask, triggers, accept);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) return {};
  return w->RaycastAll(origin, direction, maxDistance, mask, triggers);
}

RayRegion Physics::RaysIn(Vec3 min, Vec3 max, LayerMask mask, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) return {};
  return w->RaysIn(min, max, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) return {};
  return w->OverlapSphere(centre, radius, mask, triggers);
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = ActiveWorld();
  return w ? w->gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(Vec3 g) {
  // Without an active scene the value is dropped, not kept for the next one.
  if (PhysicsWorld* w = ActiveWorld()) w->SetGravity(g);
}

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody>();
  ComponentRegistry::Register<BoxCollider>();
  ComponentRegistry::Register<SphereCollider>();
  ComponentRegistry::Register<CapsuleCollider>();
  ComponentRegistry::Register<MeshCollider>();
  ComponentRegistry::Register<HingeJoint>();
  ComponentRegistry::Register<ConeTwistJoint>();
}

}  // namespace updraft
