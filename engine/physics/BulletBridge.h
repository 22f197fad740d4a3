#pragma once
// Inside the physics module: what the files that talk to Bullet share (the
// world's Bullet side, the touch rules, the conversions). Not public API.
//
// Layout of the Bullet side:
//  - a Rigidbody is one btRigidBody with a compound shape; the solid colliders
//    that join it are children of that compound, placed relative to the body's
//    object (the body turns about its object's origin);
//  - every other collider (static colliders, triggers, also triggers that ride
//    on a body) has a collision object of its own. Those objects live only in
//    the broadphase, not in the dynamics world's object list, so a step costs
//    nothing per static collider beyond one version check: Bullet never walks
//    them, and their bounds are refreshed only when their transform moved.
//  - a broadphase filter applies the layer matrix and the touch rules of
//    PhysicsWorld.h; a compound-child filter applies the layer matrix to each
//    child of a compound.
//
// Where the pieces are:
//   PhysicsWorld.cpp        the world, its step, and Sync (before steps and queries)
//   BodiesAndColliders.cpp  shapes, compounds, placing colliders, statics
//   FastBodySweep.cpp       continuous detection for fast bodies
//   Contacts.cpp            collecting the step's new contacts, then calling
//   Queries.cpp             Raycast, RaycastAll, OverlapSphere
//   Joints.cpp              building and removing joints
//   DebugShapes.cpp         the debug view's shapes
//   RigidbodyMotion.cpp     the Rigidbody members that read or drive Bullet
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace updraft {

class Joint;

namespace physics_detail {

// btCollisionObject::getUserIndex(): what getUserPointer() points at.
constexpr int kColliderObject = 1;  // a Collider's own object
constexpr int kBodyObject = 2;      // a Rigidbody's body
// btCollisionShape::getUserIndex() of a collider's shape.
constexpr int kColliderShape = 1;

// Collider::worldIndex_ values other than a static slot.
constexpr int kNotPlaced = -1;  // in the world, but no shape (an empty mesh)
constexpr int kAttached = -3;   // rides on body_

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform Pose(Vec3 p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline Collider* ColliderOfShape(const btCollisionShape* s) {
  return s && s->getUserIndex() == kColliderShape ? static_cast<Collider*>(s->getUserPointer()) : nullptr;
}

inline bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where a collider's shape sits in the world, from its transform.
inline void ColliderWorldPose(const Collider* c, Vec3& pos, Quat& rot) {
  const Transform& t = c->transform();
  pos = t.TransformPoint(c->center());
  rot = t.rotation();
}

// ---------------------------------------------------------------------------
// The layer matrix and the touch rules (the broadphase filter, the fast-body
// sweep and the ray queries all ask them).
// ---------------------------------------------------------------------------

// What a collision object stands for.
struct ObjectInfo {
  Collider* collider = nullptr;  // own-object colliders
  Rigidbody* body = nullptr;     // the body it is or rides on
  bool trigger = false;
};

inline ObjectInfo InfoOf(const btCollisionObject* o) {
  ObjectInfo info;
  if (!o) return info;
  if (o->getUserIndex() == kBodyObject) {
    info.body = static_cast<Rigidbody*>(o->getUserPointer());
  } else if (o->getUserIndex() == kColliderObject) {
    info.collider = static_cast<Collider*>(o->getUserPointer());
    info.trigger = info.collider->isTrigger();
    info.body = info.collider->attachedRigidbody();
  }
  return info;
}

// Layers of an object as a bit set: the collider's, or every solid child's.
inline LayerMask LayersOf(const ObjectInfo& info) {
  if (info.collider) return 1u << (static_cast<unsigned>(info.collider->gameObject().layer) & 31u);
  LayerMask m = 0;
  if (info.body)
    for (Collider* c : info.body->attachedColliders())
      if (!c->isTrigger()) m |= 1u << (static_cast<unsigned>(c->gameObject().layer) & 31u);
  return m;
}

inline bool MayTouch(const btCollisionObject* o0, const btCollisionObject* o1) {
  ObjectInfo a = InfoOf(o0), b = InfoOf(o1);
  if (!a.collider && !a.body) return false;
  if (!b.collider && !b.body) return false;
  if (a.body && a.body == b.body) return false;
  bool dynA = a.body && !a.body->isKinematic();
  bool dynB = b.body && !b.body->isKinematic();
  if (!a.trigger && !b.trigger) {
    if (!dynA && !dynB) return false;
  } else if (!a.body && !b.body) {
    return false;
  }
  const LayerMask* matrix = LayerMatrix();
  LayerMask la = LayersOf(a), lb = LayersOf(b);
  for (int l = 0; l < 32 && la; ++l, la >>= 1)
    if ((la & 1u) && (matrix[l] & lb)) return true;
  return false;
}

// Broadphase filter: the layer matrix and the touch rules.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return MayTouch(static_cast<const btCollisionObject*>(p0->m_clientObject),
                    static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

// ---------------------------------------------------------------------------
// The broadphase. A body with no solid collider (say, one that only carries
// triggers) passes the filter with nothing, so looking for its pairs when it
// moves finds none; it still moves in the trees exactly as any other proxy
// does (rays and sweeps meet it there, and the trees keep their shape).
// ---------------------------------------------------------------------------
class Broadphase : public btDbvtBroadphase {
 public:
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  // Proxies that stop moving settle into the resting tree one insertion at a
  // time, each where it first fits, and removals leave their branches where
  // they were: the tree grows lopsided and loose, and rays and sweeps cost
  // more. Once a fifth of it has come or gone that way, it is rebuilt
  // top-down.
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void RebuildTrees(int leafGroup);

 private:
  void MoveWithoutPairs(btDbvtProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax);
  int restingEdits_ = 0;   // leaves in or out of the resting tree since it was built
  int restingLeaves_ = 0;  // its leaves after the last call
};

// ---------------------------------------------------------------------------
// A rigid body's Bullet side. Damping works out the same two powers of its
// damping every step; a body keeps them for as long as its damping and the
// step stay the same (the same bits: the same call on the same values). Our
// bodies are built without Bullet's additional damping.
// ---------------------------------------------------------------------------
class Body : public btRigidBody {
 public:
  using btRigidBody::btRigidBody;
  void Damp(btScalar dt) {
    const btScalar linear = getLinearDamping(), angular = getAngularDamping();
    if (dt != dampedStep_ || linear != dampedLinear_ || angular != dampedAngular_) {
      dampedStep_ = dt;
      dampedLinear_ = linear;
      dampedAngular_ = angular;
      linearFactor_ = btPow(btScalar(1) - linear, dt);
      angularFactor_ = btPow(btScalar(1) - angular, dt);
    }
    btVector3 v = getLinearVelocity(), w = getAngularVelocity();
    v *= linearFactor_;
    w *= angularFactor_;
    setLinearVelocity(v);
    setAngularVelocity(w);
  }

 private:
  btScalar dampedStep_ = -1, dampedLinear_ = -1, dampedAngular_ = -1;
  btScalar linearFactor_ = 1, angularFactor_ = 1;
};

// ---------------------------------------------------------------------------
// The contact solver. Most steps of a race have no contact to solve and no
// joint: the stock solver then still sets up, iterates over nothing and
// writes back every body, which amounts to adding each body's forces of the
// step to its velocities. Such steps do just that, with the same sums in the
// same order (the same bits); any other step goes to the stock solver.
// ---------------------------------------------------------------------------
class Solver : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  bool quiet = true;           // off: every step goes to the stock solver
  int64_t quietSteps = 0;      // steps solved without it

 private:
  bool NothingToSolve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      int numConstraints) const;
};

// ---------------------------------------------------------------------------
// The dynamics world, with continuous detection of our own for fast bodies
// (FastBodySweep.cpp).
// ---------------------------------------------------------------------------
class SweptWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Fast bodies sweep along their own pairs where that finds all the walk of
  // the trees would, and each body's step is predicted once for its sweep
  // and its move (FastBodySweep.cpp); off, every sweep walks the trees and
  // the bodies move by Bullet's own pass.
  bool sweepAlongPairs = true;
  bool keptDamping = true;  // off: Bullet's own damping each step
  // With this on, every sweep along pairs is checked against the walk:
  // sweepMismatches counts those where the two offered different objects.
  bool checkSweeps = false;
  int64_t sweepsChecked = 0;
  int64_t sweepMismatches = 0;

  // Bodies at rest outside the step (no broadphase proxy: see
  // PhysicsWorld::Impl::Rest) are left out of the bounds update and of the
  // kinematic velocities.
  void updateAabbs() override;

 protected:
  void saveKinematicState(btScalar dt) override;
  // Bullet's own pass (damping, then each moving body's step predicted into
  // its interpolation pose), damping with the powers each body keeps.
  void predictUnconstraintMotion(btScalar dt) override;
  void integrateTransforms(btScalar dt) override;
  // Bullet's predictive contacts are made for bodies of one convex shape only;
  // while every body is a compound, this skips the stock pass that predicts
  // each body's motion only to find that out.
  void createPredictiveContacts(btScalar dt) override;

 private:
  bool SweepAlongPairs(const btRigidBody* body, const btSphereShape& sphere, const btTransform& from,
                       const btTransform& to, btCollisionWorld::ConvexResultCallback& cb);
  std::vector<const btBroadphaseProxy*> candidates_;
  struct Stop {
    btRigidBody* body;
    btVector3 start;
    btVector3 motion;
    btScalar fraction;
  };
  std::vector<Stop> stops_;       // in body order
  std::vector<btTransform> predicted_;  // each moving body's step
};

// ---------------------------------------------------------------------------
// The world's state
// ---------------------------------------------------------------------------
struct PairKey {
  uint64_t lo = 0, hi = 0;
  bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
};

inline PairKey KeyOf(const Collider* a, const Collider* b) {
  uint64_t x = a->creationIndex(), y = b->creationIndex();
  return x < y ? PairKey{x, y} : PairKey{y, x};
}

struct StaticEntry {
  const Transform* transform;
  uint32_t version;
  Collider* collider;
};

struct Touch {
  PairKey key;
  Collider* c0;  // on manifold body 0
  Collider* c1;
  const btPersistentManifold* manifold;
  int point;
};

// A pair that began touching in this step, with what each side is told.
struct ContactEvent {
  Collider* a;  // lower creation index
  Collider* b;
  Rigidbody* bodyA;
  Rigidbody* bodyB;
  Collision forA, forB;
  bool trigger;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  physics_detail::Broadphase broadphase;
  physics_detail::Solver solver;
  physics_detail::SweptWorld world{&dispatcher, &broadphase, &solver, &config};
  physics_detail::PairFilter filter;
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<physics_detail::StaticEntry> statics;  // Collider::worldIndex_ is the slot
  std::vector<Rigidbody*> bodies;                    // parents before children once sorted
  std::vector<Joint*> joints;
  bool bodiesUnsorted = false;
  bool jointsPending = false;
  bool restCheck = false;  // a body may have started or stopped needing the step
  std::vector<physics_detail::PairKey> touching;  // sorted
  // Collider objects added to the broadphase since its trees were last
  // rebuilt; trees grown one insertion at a time get lopsided.
  size_t treeGrowth = 0;
  // Transform::watchedChangeCount() when the statics were last scanned.
  uint64_t scannedAt = ~uint64_t(0);
  bool scanAllStatics = false;  // on: every scan looks at every static

  // Everything Bullet we own, so the destructor never needs a component.
  std::unordered_set<btCollisionObject*> ownObjects;  // collider objects, in the broadphase only
  std::unordered_set<btRigidBody*> ownBodies;
  std::unordered_set<btCollisionShape*> ownShapes;
  std::unordered_set<btTypedConstraint*> ownJoints;

  // Scratch, kept to avoid allocations per step.
  std::vector<physics_detail::Touch> touches;
  std::vector<physics_detail::PairKey> nowTouching;
  std::vector<Collider*> reconsider;
  std::vector<const Transform*> movedTransforms;
  std::vector<size_t> movedSlots;

  Impl();
  ~Impl();

  // Collision objects that live only in the broadphase.
  void AddHidden(btCollisionObject* o) {
    ++treeGrowth;
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    o->setBroadphaseHandle(broadphase.createProxy(mn, mx, o->getCollisionShape()->getShapeType(), o,
                                                  btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter,
                                                  &dispatcher));
  }
  void RemoveHidden(btCollisionObject* o) {
    if (btBroadphaseProxy* bp = o->getBroadphaseHandle()) {
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bp, &dispatcher);
      broadphase.destroyProxy(bp, &dispatcher);
      o->setBroadphaseHandle(nullptr);
    }
  }
  void RefreshBounds(btCollisionObject* o) {
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    btVector3 slop(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    broadphase.setAabb(o->getBroadphaseHandle(), mn - slop, mx + slop, &dispatcher);
  }

  // BodiesAndColliders.cpp
  // A kinematic body with nothing to collide with (no solid collider, no
  // trigger riding on it, no joint) rests outside the step: it has no
  // broadphase proxy, the step does not read its transform, and it keeps no
  // velocity. It joins again, where its transform is, once it needs to.
  static bool NeedsNoStep(const Rigidbody* b);
  static bool Resting(const Rigidbody* b) { return b->btBody_ && !b->btBody_->getBroadphaseHandle(); }
  static void Rest(Impl& w, Rigidbody* b);
  static void Wake(Impl& w, Rigidbody* b);
  static void SettleResting(Impl& w);
  static btCollisionShape* MakeShape(Collider* c, MeshCollider* mesh, Vec3 scale);
  static void UpdateBodyShape(Impl& w, Rigidbody* b);
  static void PlaceBodyTriggers(Impl& w, Rigidbody* b);
  static void ConfigureBodyKind(Impl& w, Rigidbody* b);
  static void DetachCollider(Impl& w, Collider* c);
  static void PlaceCollider(Impl& w, PhysicsWorld* self, Collider* c);
  static void RefreshStatics(Impl& w, PhysicsWorld* self);
  // PhysicsWorld.cpp
  static void Sync(Impl& w, PhysicsWorld* self);
  // Queries.cpp
  // Bullet up to date with the scene before a query (or reading the debug
  // shapes): colliders, then moved
  // statics, then the colliders those moves made change.
  static void ReadyForQuery(Impl& w, PhysicsWorld* self);
  // Joints.cpp
  static void BuildPendingJoints(Impl& w, PhysicsWorld* self);
  // Contacts.cpp
  static void CollectContacts(Impl& w, std::vector<physics_detail::ContactEvent>& events);
  static void DeliverContacts(const PhysicsWorld* owner, std::vector<physics_detail::ContactEvent>& events);

  static const btCompoundShape* CompoundOf(const Rigidbody* b) { return b->btCompound_; }
  static Vec3 CcdCentreOf(const Rigidbody* b) { return b->ccdCentre_; }

  // The nearest body in this world on the collider's object or above it.
  Rigidbody* NearestBody(const Collider* c, const PhysicsWorld* self) const {
    if (c->shape() == ColliderShape::Mesh) return nullptr;
    for (const Transform* t = &c->transform(); t; t = t->parent())
      for (auto& comp : t->gameObject().components())
        if (auto* b = ComponentCast<Rigidbody>(comp.get()); b && b->world_ == self) return b;
    return nullptr;
  }
};

}  // namespace updraft
