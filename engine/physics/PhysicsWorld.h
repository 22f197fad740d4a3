#pragma once
// The physics world of one scene: scene.GetOrAddSystem<PhysicsWorld>().
//
// Each engine tick runs one fixed step of the tick's scaled time (a time
// scale of zero runs no step). A step:
//   1. joints whose bodies have joined are built;
//      kinematic bodies take their transforms' poses, dynamic bodies whose
//      transform was moved by hand are teleported, and static colliders whose
//      transform version() changed are moved;
//   2. the simulation advances by dt;
//   3. dynamic bodies write their poses back to their transforms (parents
//      before children);
//   4. the contacts that began in this step are collected, then delivered.
//
// Order of the calls of one step: every new contact pair (a, b) is ordered
// with a the collider of lower creationIndex(); pairs are sorted by a's index,
// then b's. For each pair in that order, a's side is called first, then b's.
// A side is: the components of the collider's object (in their order), then,
// when the collider belongs to a body on another object, the components of
// that body's object. A solid pair gets OnCollisionEnter(const Collision&)
// describing the other side; a pair with a trigger gets OnTriggerEnter(other
// collider) on both sides. Before every call the pair is checked again: a
// pair one of whose colliders was disabled, deactivated or destroyed by an
// earlier call of the step is skipped, and so is a receiver that is no
// longer enabled, active and undestroyed.
//
// A pair fires once when it starts touching and again only after it has
// separated (or one of its colliders left the world and came back).
//
// Which pairs touch at all: the layer collision matrix (Physics.h) must
// allow the two colliders' layers; two static colliders never touch; two
// solid colliders touch only when at least one is on a dynamic body; a
// trigger touches anything that is on a body or is on a body itself.
// Layers are read when two colliders come near each other; an object moved
// to another layer keeps the pairs it already has.
//
// Queries see the scene as it is at the call: static colliders moved by hand
// since the last step are found where they are now. A body's colliders keep
// the offsets they had when they joined it (moving a child collider under a
// body by hand does not reshape the body; switching the collider off and on
// does).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace updraft {

class Rigidbody;
class Joint;
class Scene;

// A collider as the debug view draws it, in world space.
struct DebugShape {
  ColliderShape type = ColliderShape::Box;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  // Box: full edge lengths. Sphere: (radius, radius, radius). Capsule:
  // (radius, total height, radius) with the long axis along the rotation's
  // local y. Mesh: the object's scale (triangles are the collider's).
  Vec3 size{1.0f};
  bool isTrigger = false;
  bool isStatic = true;
  const Collider* collider = nullptr;
};

class PhysicsWorld : public SceneSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Physics runs before the other systems' fixed steps.
  int order() const override { return -100; }
  void FixedStep(Scene& scene, float dt) override;

  // One step of dt seconds, with its calls (what FixedStep runs).
  void Step(float dt);

  Vec3 gravity() const;
  void SetGravity(Vec3 g);

  // The nearest hit along the ray within maxDistance, against colliders on
  // the layers of `mask`. `direction` need not be unit length.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfiniteDistance,
               LayerMask mask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Whether the ray meets anything that `accept` takes (with no `accept`,
  // anything at all): "is something in the way". Each hit is offered as
  // Raycast would report it were it the nearest; the search ends at the
  // first one taken, in no particular order. For a rule that a hit passes
  // whenever some farther hit does (nearer than d; below some x on a ray
  // heading towards +x), the answer is whether Raycast's hit passes it.
  bool RaycastAny(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                  LayerMask mask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide,
                  const std::function<bool(const RaycastHit&)>& accept = nullptr);
  // Every hit along the ray, nearest first (ties in creation order), one per
  // collider.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // What rays inside the box from `min` to `max` with this mask and trigger
  // rule could meet (see RayRegion).
  RayRegion RaysIn(Vec3 min, Vec3 max, LayerMask mask = kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Every collider touching or inside the sphere, in creation order.
  std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Whether OverlapSphere with these arguments would list `c`, looking at
  // nothing else: for a caller that knows the few colliders it cares about.
  bool OverlapSphereHas(const Collider& c, Vec3 centre, float radius, LayerMask mask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // How many times a collider has joined any world so far (it only grows):
  // a list of colliders gathered while it stays the same misses none that is
  // in a world now.
  static uint64_t collidersJoined() { return collidersJoined_; }

  // Debug shapes of every collider in the world. With recording on, the list
  // is rebuilt after every step; RecordDebugShapes() rebuilds it now.
  void SetRecordDebugShapes(bool record) { recordDebugShapes_ = record; }
  bool recordDebugShapes() const { return recordDebugShapes_; }
  void RecordDebugShapes();
  const std::vector<DebugShape>& debugShapes() const { return debugShapes_; }

  size_t colliderCount() const;
  size_t bodyCount() const;
  // Kinematic bodies with nothing to collide with (no solid collider, no
  // trigger on them, no joint): the step leaves them out until they need it,
  // and then places them where their transforms are. They keep no velocity:
  // one turned dynamic starts from rest.
  size_t restingBodyCount() const;
  // Steps run so far.
  int64_t stepCount() const { return stepCount_; }
  // Steps with no contact point and no joint to solve skip the contact
  // solver's set-up and iterations and only add the step's forces to the
  // bodies' velocities, to the same bits; and bodies damp with the powers of
  // their damping they keep. On by default; off sends every step through the
  // whole solver and Bullet's own damping (to compare the two).
  void SetQuietSolving(bool on);
  // Steps solved that way so far.
  int64_t quietSolvedSteps() const;
  // A fast body's sweep looks only among its own broadphase pairs when its
  // path lies inside its broadphase box (they then hold all it can hit). On
  // by default; off, every sweep walks the broadphase trees (and the bodies
  // then move by the stock pass, which predicts each step again). With checking
  // on, each sweep along pairs also walks the trees and counts a mismatch
  // when the two would test different objects.
  void SetSweepsAlongPairs(bool on);
  void SetCheckSweeps(bool on);
  int64_t sweepsChecked() const;
  int64_t sweepMismatches() const;
  // Static colliders are refitted, before a step or a query, where their
  // transforms (or ones above them) moved: found under the transforms
  // recorded as moved since the last look. On, every static is looked at
  // instead (to compare the two).
  void SetScanAllStatics(bool on);

  struct Impl;  // the Bullet side, in PhysicsWorld.cpp

 private:
  friend class Collider;
  friend class MeshCollider;
  friend class Rigidbody;
  friend class Joint;

  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void ColliderChanged(Collider* c);
  void AddBody(Rigidbody* b);
  void RemoveBody(Rigidbody* b);
  void BodySettingsChanged(Rigidbody* b);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);

  std::unique_ptr<Impl> impl_;
  std::vector<DebugShape> debugShapes_;
  bool recordDebugShapes_ = false;
  int64_t stepCount_ = 0;
  static inline uint64_t collidersJoined_ = 0;
};

}  // namespace updraft
