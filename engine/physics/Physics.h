#pragma once
// Physics on the active scene, and the project's layer collision matrix.
//
// The queries go to the PhysicsWorld of Scene::Active(); with no active scene
// they find nothing.
//
// The layer collision matrix says which pairs of layers touch at all. It is
// read from "Settings/Project Settings" (list "collisionMatrix", entries
// {"layer": name, "ignore": [names]}) the first time it is needed after a
// reset; every pair not named there touches.
#include <functional>
#include <optional>
#include <vector>

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

namespace updraft {

class Physics {
 public:
  static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                           LayerMask mask = kDefaultRaycastLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfiniteDistance,
                      LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Whether anything `accept` takes is in the way (PhysicsWorld::RaycastAny).
  static bool RaycastAny(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                         LayerMask mask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide,
                         const std::function<bool(const RaycastHit&)>& accept = nullptr);
  static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                            LayerMask mask = kDefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static RayRegion RaysIn(Vec3 min, Vec3 max, LayerMask mask = kDefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

  // Gravity of the active scene's world (m/s^2; (0, -9.81, 0) by default).
  static Vec3 gravity();
  static void SetGravity(Vec3 g);

  // The layer collision matrix. Layers outside 0..31 never touch.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  // The layers that touch `layer`.
  static LayerMask GetLayerCollisionMask(int layer);
  // Reads the layer names (Layers::Load) and the matrix from the project
  // settings now; a missing or broken asset leaves every pair touching.
  static void LoadSettings();
};

// Registers every physics component type with the ComponentRegistry.
void RegisterPhysicsComponents();

}  // namespace updraft
