// The physics world on Bullet.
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
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <LinearMath/btQuickprof.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsMatrix.h"
#include "engine/physics/Rigidbody.h"

namespace updraft {

using physics_detail::LayerMatrix;
using physics_detail::LayersTouch;

namespace {

// btCollisionObject::getUserIndex(): what getUserPointer() points at.
constexpr int kColliderObject = 1;  // a Collider's own object
constexpr int kBodyObject = 2;      // a Rigidbody's body
// btCollisionShape::getUserIndex() of a collider's shape.
constexpr int kColliderShape = 1;

// Collider::worldIndex_ values other than a static slot.
constexpr int kNotPlaced = -1;  // in the world, but no shape (an empty mesh)
constexpr int kAttached = -3;   // rides on body_

// A contact point closer than this starts a touch; a touching pair stays
// touching while Bullet keeps any point (up to its breaking threshold).
constexpr float kEnterDistance = 0.005f;

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(Vec3 p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

Collider* ColliderOfShape(const btCollisionShape* s) {
  return s && s->getUserIndex() == kColliderShape ? static_cast<Collider*>(s->getUserPointer()) : nullptr;
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void NoProfileEnter(const char*) {}
void NoProfileLeave() {}

// The layer matrix applied to the children of compounds.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  Collider* ca = ColliderOfShape(a);
  Collider* cb = ColliderOfShape(b);
  if (!ca || !cb) return true;
  return LayersTouch(LayerMatrix(), ca->gameObject().layer, cb->gameObject().layer);
}

// What a collision object stands for.
struct ObjectInfo {
  Collider* collider = nullptr;  // own-object colliders
  Rigidbody* body = nullptr;     // the body it is or rides on
  bool trigger = false;
};

struct PairKey {
  uint64_t lo = 0, hi = 0;
  bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
};

PairKey KeyOf(const Collider* a, const Collider* b) {
  uint64_t x = a->creationIndex(), y = b->creationIndex();
  return x < y ? PairKey{x, y} : PairKey{y, x};
}

// Closest point of triangle abc to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  btScalar denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

struct SphereTriangleTest : btTriangleCallback {
  btVector3 centre;
  btScalar radius2;
  bool hit = false;
  void processTriangle(btVector3* t, int, int) override {
    if (hit) return;
    if ((ClosestOnTriangle(centre, t[0], t[1], t[2]) - centre).length2() <= radius2) hit = true;
  }
};

// True when the world-space sphere touches the shape placed at `pose`.
bool SphereTouches(const btCollisionShape* shape, const btTransform& pose, const btVector3& centre, btScalar r) {
  btVector3 local = pose.invXform(centre);
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar rr = static_cast<const btSphereShape*>(shape)->getRadius() + r;
      return local.length2() <= rr * rr;
    }
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 he = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      btVector3 q(btClamped(local.x(), -he.x(), he.x()), btClamped(local.y(), -he.y(), he.y()),
                  btClamped(local.z(), -he.z(), he.z()));
      return (local - q).length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      int up = cap->getUpAxis();
      btScalar h = cap->getHalfHeight();
      btVector3 q(0, 0, 0);
      q[up] = btClamped(local[up], -h, h);
      btScalar rr = cap->getRadius() + r;
      return (local - q).length2() <= rr * rr;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      auto* mesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape));
      SphereTriangleTest test;
      test.centre = local;
      test.radius2 = r * r;
      btVector3 ext(r, r, r);
      mesh->processAllTriangles(&test, local - ext, local + ext);
      return test.hit;
    }
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Broadphase filter: the layer matrix and the touch rules.
// ---------------------------------------------------------------------------
namespace {
ObjectInfo InfoOf(const btCollisionObject* o) {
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
LayerMask LayersOf(const ObjectInfo& info) {
  if (info.collider) return 1u << (static_cast<unsigned>(info.collider->gameObject().layer) & 31u);
  LayerMask m = 0;
  if (info.body)
    for (Collider* c : info.body->attachedColliders())
      if (!c->isTrigger()) m |= 1u << (static_cast<unsigned>(c->gameObject().layer) & 31u);
  return m;
}

bool MayTouch(const btCollisionObject* o0, const btCollisionObject* o1) {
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

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return MayTouch(static_cast<const btCollisionObject*>(p0->m_clientObject),
                    static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};
}  // namespace

// ---------------------------------------------------------------------------
// Continuous detection. Bullet sweeps only bodies with a convex shape; ours
// are compounds, so each fast body sweeps its own sphere (inside its fattest
// collider) along its step and stops where the sphere would first hit.
// ---------------------------------------------------------------------------
namespace {
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* me = nullptr;
  btVector3 motion{0, 0, 0};
  btOverlappingPairCache* pairs = nullptr;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == me || !o->hasContactResponse() || !MayTouch(me, o)) return false;
    // Already touching: that contact is the solver's.
    if (btBroadphasePair* pair = pairs->findPair(const_cast<btBroadphaseProxy*>(me->getBroadphaseHandle()), proxy); pair && pair->m_algorithm) {
      btManifoldArray manifolds;
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    }
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return m_closestHitFraction;  // moving away from it
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

class SweptWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar dt) override;

 private:
  struct Stop {
    btRigidBody* body;
    btVector3 start;
    btVector3 motion;
    btScalar fraction;
  };
  std::vector<Stop> stops_;
};
}  // namespace

// ---------------------------------------------------------------------------
// The world's state
// ---------------------------------------------------------------------------
struct StaticEntry {
  const Transform* transform;
  uint32_t version;
  Collider* collider;
  bool rides;  // a mesh below a body: moves when the body does
};

struct Touch {
  PairKey key;
  Collider* c0;  // on manifold body 0
  Collider* c1;
  const btPersistentManifold* manifold;
  int point;
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SweptWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<StaticEntry> statics;  // Collider::worldIndex_ is the slot
  std::vector<Rigidbody*> bodies;    // parents before children once sorted
  std::vector<Joint*> joints;
  bool bodiesUnsorted = false;
  bool jointsPending = false;
  std::vector<PairKey> touching;  // sorted
  // Collider objects added to the broadphase since its trees were last
  // rebuilt; trees grown one insertion at a time get lopsided.
  size_t treeGrowth = 0;
  // Transform::changeCount() when the statics were last scanned.
  uint64_t scannedAt = ~uint64_t(0);
  size_t ridingStatics = 0;  // statics with rides set

  // Everything Bullet we own, so the destructor never needs a component.
  std::unordered_set<btCollisionObject*> ownObjects;  // collider objects, in the broadphase only
  std::unordered_set<btRigidBody*> ownBodies;
  std::unordered_set<btCollisionShape*> ownShapes;
  std::unordered_set<btTypedConstraint*> ownJoints;

  // Scratch, kept to avoid allocations per step.
  std::vector<Touch> touches;
  std::vector<PairKey> nowTouching;
  std::vector<Collider*> reconsider;

  Impl() {
    btSetCustomEnterProfileZoneFunc(&NoProfileEnter);
    btSetCustomLeaveProfileZoneFunc(&NoProfileLeave);
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Static trees are rebuilt only as objects move; no background reshaping.
    broadphase.m_fupdates = 0;
    world.setForceUpdateAllAabbs(false);
    world.setGravity(ToBt(gravity));
    world.getDispatchInfo().m_useContinuous = true;
  }

  ~Impl() {
    for (btTypedConstraint* j : ownJoints) {
      world.removeConstraint(j);
      delete j;
    }
    for (btCollisionObject* o : ownObjects) RemoveHidden(o);
    for (btRigidBody* b : ownBodies) world.removeRigidBody(b);
    for (btCollisionObject* o : ownObjects) delete o;
    for (btRigidBody* b : ownBodies) delete b;
    for (btCollisionShape* s : ownShapes) delete s;
  }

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

  static btCollisionShape* MakeShape(Collider* c, MeshCollider* mesh, Vec3 scale);
  static void UpdateBodyShape(Impl& w, Rigidbody* b);
  static void PlaceBodyTriggers(Impl& w, Rigidbody* b);
  static void ConfigureBodyKind(Rigidbody* b);
  static void DetachCollider(Impl& w, Collider* c);
  static void PlaceCollider(Impl& w, PhysicsWorld* self, Collider* c);
  static void Sync(Impl& w, PhysicsWorld* self);
  static void RefreshStatics(Impl& w, PhysicsWorld* self);
  static const btCompoundShape* CompoundOf(const Rigidbody* b) { return b->btCompound_; }
  static Vec3 CcdCentreOf(const Rigidbody* b) { return b->ccdCentre_; }

  // Whether a body of this world is on the object or above it.
  bool BodyAbove(const Collider* c, const PhysicsWorld* self) const {
    for (const Transform* t = &c->transform(); t; t = t->parent())
      for (auto& comp : t->gameObject().components())
        if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->world_ == self) return true;
    return false;
  }

  // The nearest body in this world on the collider's object or above it.
  Rigidbody* NearestBody(const Collider* c, const PhysicsWorld* self) const {
    if (c->shape() == ColliderShape::Mesh) return nullptr;
    for (const Transform* t = &c->transform(); t; t = t->parent())
      for (auto& comp : t->gameObject().components())
        if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->world_ == self) return b;
    return nullptr;
  }
};

namespace {
// Where a collider's shape sits in the world, from its transform.
void ColliderWorldPose(const Collider* c, Vec3& pos, Quat& rot) {
  const Transform& t = c->transform();
  pos = t.TransformPoint(c->center());
  rot = t.rotation();
}
}  // namespace

btCollisionShape* PhysicsWorld::Impl::MakeShape(Collider* c, MeshCollider* mesh, Vec3 scale) {
  Vec3 s = glm::abs(scale);
  switch (c->shape()) {
    case ColliderShape::Box: {
      Vec3 he = 0.5f * static_cast<BoxCollider*>(c)->size() * s;
      return new btBoxShape(ToBt(glm::max(he, Vec3(1e-4f))));
    }
    case ColliderShape::Sphere: {
      float r = static_cast<SphereCollider*>(c)->radius() * std::max({s.x, s.y, s.z});
      return new btSphereShape(std::max(r, 1e-4f));
    }
    case ColliderShape::Capsule: {
      auto* cap = static_cast<CapsuleCollider*>(c);
      int axis = cap->direction();
      float across = 0.0f;
      for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, s[i]);
      float r = std::max(cap->radius() * across, 1e-4f);
      float h = std::max(cap->height() * s[axis] - 2.0f * r, 0.0f);
      if (axis == 0) return new btCapsuleShapeX(r, h);
      if (axis == 2) return new btCapsuleShapeZ(r, h);
      return new btCapsuleShape(r, h);
    }
    case ColliderShape::Mesh: {
      if (!mesh) return nullptr;
      mesh->meshVertices_.clear();
      mesh->meshIndices_.clear();
      const auto& v = mesh->vertices();
      const auto& idx = mesh->indices();
      for (const Vec3& p : v) {
        mesh->meshVertices_.push_back(p.x);
        mesh->meshVertices_.push_back(p.y);
        mesh->meshVertices_.push_back(p.z);
      }
      const auto n = static_cast<int32_t>(v.size());
      size_t dropped = 0;
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] < 0 || idx[i] >= n || idx[i + 1] < 0 || idx[i + 1] >= n || idx[i + 2] < 0 || idx[i + 2] >= n) {
          ++dropped;
          continue;
        }
        mesh->meshIndices_.insert(mesh->meshIndices_.end(), {idx[i], idx[i + 1], idx[i + 2]});
      }
      if (dropped)
        Log::Error("MeshCollider on {}: {} triangles index past the {} vertices; left out", c->gameObject().name,
                   dropped, v.size());
      if (mesh->meshIndices_.empty()) return nullptr;
      mesh->meshData_ = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(mesh->meshIndices_.size() / 3), mesh->meshIndices_.data(),
          static_cast<int>(3 * sizeof(int32_t)), n, mesh->meshVertices_.data(), static_cast<int>(3 * sizeof(float)));
      auto* shape = new btBvhTriangleMeshShape(mesh->meshData_.get(), true);
      shape->setLocalScaling(ToBt(scale));
      return shape;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// PhysicsWorld
// ---------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { LayerMatrix(); }

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 g) {
  impl_->gravity = g;
  impl_->world.setGravity(ToBt(g));
  for (Rigidbody* b : impl_->bodies) b->ApplySettings();
}

size_t PhysicsWorld::colliderCount() const {
  size_t n = impl_->statics.size();
  for (Rigidbody* b : impl_->bodies) n += b->colliders_.size();
  return n;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::FixedStep(Scene&, float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  Step(dt);
}

// Sweeps before Bullet moves the bodies, clamps after.
void SweptWorld::integrateTransforms(btScalar dt) {
  stops_.clear();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    btScalar threshold2 = body->getCcdSquareMotionThreshold();
    if (threshold2 == 0 || !body->isActive() || body->isStaticOrKinematicObject()) continue;
    btTransform predicted;
    body->predictIntegratedTransform(dt, predicted);
    btVector3 motion = predicted.getOrigin() - body->getWorldTransform().getOrigin();
    if (motion.length2() <= threshold2) continue;
    auto* owner = static_cast<const Rigidbody*>(body->getUserPointer());
    btVector3 centre = body->getWorldTransform() * ToBt(PhysicsWorld::Impl::CcdCentreOf(owner));
    btSphereShape sphere(body->getCcdSweptSphereRadius());
    SweepCallback cb;
    cb.me = body;
    cb.motion = motion;
    cb.pairs = getBroadphase()->getOverlappingPairCache();
    btTransform from(btQuaternion::getIdentity(), centre), to(btQuaternion::getIdentity(), centre + motion);
    convexSweepTest(&sphere, from, to, cb, getDispatchInfo().m_allowedCcdPenetration);
    if (cb.hasHit()) stops_.push_back({body, body->getWorldTransform().getOrigin(), motion, cb.m_closestHitFraction});
  }
  btDiscreteDynamicsWorld::integrateTransforms(dt);
  for (const auto& s : stops_) {
    btTransform pose = s.body->getWorldTransform();
    pose.setOrigin(s.start + s.motion * s.fraction);
    s.body->proceedToTransform(pose);
  }
}

// --- colliders -------------------------------------------------------------
void PhysicsWorld::AddCollider(Collider* c) {
  if (c->world_ == this) return;
  c->world_ = this;
  c->body_ = nullptr;
  Impl::PlaceCollider(*impl_, this, c);
}

namespace {
void InsertBySerial(std::vector<Collider*>& list, Collider* c) {
  auto at = std::lower_bound(list.begin(), list.end(), c, [](const Collider* a, const Collider* b) {
    return a->creationIndex() < b->creationIndex();
  });
  list.insert(at, c);
}
}  // namespace


void PhysicsWorld::RemoveCollider(Collider* c) {
  if (c->world_ != this) return;
  Impl::DetachCollider(*impl_, c);
  c->world_ = nullptr;
  c->worldIndex_ = kNotPlaced;
  const uint64_t id = c->creationIndex();
  std::erase_if(impl_->touching, [id](const PairKey& k) { return k.lo == id || k.hi == id; });
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  if (c->world_ != this) return;
  Impl::DetachCollider(*impl_, c);
  Impl::PlaceCollider(*impl_, this, c);
}

// --- bodies ----------------------------------------------------------------
namespace {
int DepthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}
}  // namespace

// Mass, inertia and continuous detection from the body's current children.
void PhysicsWorld::Impl::UpdateBodyShape(Impl& w, Rigidbody* b) {
  btRigidBody* rb = b->btBody_;
  btCompoundShape* compound = b->btCompound_;
  compound->recalculateLocalAabb();
  btVector3 inertia(0, 0, 0);
  float fattest = 0.0f;  // the largest of the children's smallest half extents
  if (compound->getNumChildShapes() > 0) {
    compound->calculateLocalInertia(b->mass(), inertia);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      btVector3 mn, mx;
      compound->getChildShape(i)->getAabb(compound->getChildTransform(i), mn, mx);
      btVector3 half = (mx - mn) * 0.5f;
      float smallest = std::min({half.x(), half.y(), half.z()});
      if (smallest > fattest) {
        fattest = smallest;
        b->ccdCentre_ = ToVec((mn + mx) * 0.5f);
      }
    }
  } else {
    float k = 0.1f * b->mass();  // a 0.5 m ball
    inertia.setValue(k, k, k);
  }
  if (b->isKinematic())
    rb->setMassProps(0, btVector3(0, 0, 0));
  else
    rb->setMassProps(b->mass(), inertia);
  rb->updateInertiaTensor();
  if (!b->isKinematic() && b->collisionDetectionMode() == CollisionDetectionMode::Continuous && fattest > 0.0f) {
    // Moving less than its own half thickness a step, nothing can be skipped.
    rb->setCcdMotionThreshold(fattest);
    rb->setCcdSweptSphereRadius(0.9f * fattest);
  } else {
    rb->setCcdMotionThreshold(0);
    rb->setCcdSweptSphereRadius(0);
  }
  Vec3 g = b->useGravity() && !b->isKinematic() ? w.gravity : Vec3(0.0f);
  rb->setGravity(ToBt(g));
  if (rb->getBroadphaseHandle()) w.world.updateSingleAabb(rb);
}

void PhysicsWorld::Impl::PlaceBodyTriggers(Impl& w, Rigidbody* b) {
  const btTransform& pose = b->btBody_->getWorldTransform();
  for (Collider* c : b->colliders_) {
    if (!c->btObject_) continue;
    c->btObject_->setWorldTransform(pose * Pose(c->localPosition_, c->localRotation_));
    w.RefreshBounds(c->btObject_);
  }
}

void PhysicsWorld::Impl::ConfigureBodyKind(Rigidbody* b) {
  btRigidBody* rb = b->btBody_;
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b->isKinematic()) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags);
    rb->forceActivationState(ACTIVE_TAG);
    rb->setDeactivationTime(0);
  }
}

// Takes a collider out of Bullet; it stays registered with no place.
void PhysicsWorld::Impl::DetachCollider(Impl& w, Collider* c) {
  if (c->worldIndex_ >= 0) {
    auto slot = static_cast<size_t>(c->worldIndex_);
    w.ridingStatics -= w.statics[slot].rides;
    w.statics[slot] = w.statics.back();
    w.statics[slot].collider->worldIndex_ = c->worldIndex_;
    w.statics.pop_back();
  }
  if (c->btObject_) {
    w.RemoveHidden(c->btObject_);
    w.ownObjects.erase(c->btObject_);
    delete c->btObject_;
    c->btObject_ = nullptr;
  }
  if (Rigidbody* b = c->body_) {
    std::erase(b->colliders_, c);
    if (c->btShape_ && b->btCompound_) {
      bool child = false;
      for (int i = 0; i < b->btCompound_->getNumChildShapes(); ++i)
        child = child || b->btCompound_->getChildShape(i) == c->btShape_;
      if (child) {
        b->btCompound_->removeChildShape(c->btShape_);
        UpdateBodyShape(w, b);
      }
    }
    c->body_ = nullptr;
  }
  if (c->btShape_) {
    w.ownShapes.erase(c->btShape_);
    delete c->btShape_;
    c->btShape_ = nullptr;
  }
  c->worldIndex_ = kNotPlaced;
}

void PhysicsWorld::AddBody(Rigidbody* b) {
  if (b->world_ == this) return;
  Impl& w = *impl_;
  b->world_ = this;
  b->btCompound_ = new btCompoundShape(false, 0);
  w.ownShapes.insert(b->btCompound_);
  btRigidBody::btRigidBodyConstructionInfo info(b->mass(), nullptr, b->btCompound_);
  b->btBody_ = new btRigidBody(info);
  w.ownBodies.insert(b->btBody_);
  btRigidBody* rb = b->btBody_;
  rb->setUserPointer(b);
  rb->setUserIndex(kBodyObject);
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb->setSleepingThresholds(0.1f, 0.15f);
  const Transform& t = b->transform();
  btTransform pose = Pose(t.position(), t.rotation());
  rb->setWorldTransform(pose);
  rb->setInterpolationWorldTransform(pose);
  b->syncedVersion_ = t.version();
  b->depth_ = DepthOf(t);
  Impl::ConfigureBodyKind(b);
  w.world.addRigidBody(rb, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  b->ApplySettings();
  if (!b->isKinematic()) {
    rb->setLinearVelocity(ToBt(b->velocity_));
    rb->setAngularVelocity(ToBt(b->angularVelocity_));
  }
  b->worldIndex_ = static_cast<int>(w.bodies.size());
  w.bodies.push_back(b);
  w.bodiesUnsorted = true;
  w.jointsPending = true;

  // Colliders below that now belong to this body move over to it.
  for (Collider* c : b->gameObject().GetComponentsInChildren<Collider>())
    if (c->world_ == this && (c->shape() == ColliderShape::Mesh || (c->body_ != b && w.NearestBody(c, this) == b)))
      ColliderChanged(c);
}

void PhysicsWorld::RemoveBody(Rigidbody* b) {
  if (b->world_ != this) return;
  Impl& w = *impl_;
  for (Joint* j : std::vector<Joint*>(b->joints_)) {
    RemoveJoint(j);
    AddJoint(j);
  }
  // Keep what the body was doing for when it comes back.
  if (!b->isKinematic()) {
    b->velocity_ = ToVec(b->btBody_->getLinearVelocity());
    b->angularVelocity_ = ToVec(b->btBody_->getAngularVelocity());
  }
  b->world_ = nullptr;  // so that its colliders look past it
  for (Collider* c : std::vector<Collider*>(b->colliders_)) ColliderChanged(c);
  for (Collider* c : b->gameObject().GetComponentsInChildren<Collider>())
    if (c->world_ == this && c->shape() == ColliderShape::Mesh) ColliderChanged(c);
  w.world.removeRigidBody(b->btBody_);
  w.ownBodies.erase(b->btBody_);
  delete b->btBody_;
  b->btBody_ = nullptr;
  w.ownShapes.erase(b->btCompound_);
  delete b->btCompound_;
  b->btCompound_ = nullptr;
  std::erase(w.bodies, b);
  for (size_t i = 0; i < w.bodies.size(); ++i) w.bodies[i]->worldIndex_ = static_cast<int>(i);
  b->world_ = nullptr;
  b->worldIndex_ = -1;
}

void PhysicsWorld::BodySettingsChanged(Rigidbody* b) {
  if (b->world_ != this || !b->btBody_) return;
  Impl& w = *impl_;
  // Changing kind means new broadphase pairs: leave and rejoin.
  w.world.removeRigidBody(b->btBody_);
  Impl::ConfigureBodyKind(b);
  const Transform& t = b->transform();
  btTransform pose = Pose(t.position(), t.rotation());
  b->btBody_->setWorldTransform(pose);
  b->btBody_->setInterpolationWorldTransform(pose);
  b->syncedVersion_ = t.version();
  w.world.addRigidBody(b->btBody_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  Impl::UpdateBodyShape(w, b);
  for (Collider* c : b->colliders_)
    if (c->btObject_) {
      w.RemoveHidden(c->btObject_);
      w.AddHidden(c->btObject_);
    }
  Impl::PlaceBodyTriggers(w, b);
  if (!b->isKinematic()) b->ApplySettings();
}

// --- joints ----------------------------------------------------------------
void PhysicsWorld::AddJoint(Joint* j) {
  if (j->world_ == this) return;
  j->world_ = this;
  impl_->joints.push_back(j);
  impl_->jointsPending = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
  if (j->world_ != this) return;
  Impl& w = *impl_;
  if (j->btJoint_) {
    w.world.removeConstraint(j->btJoint_);
    w.ownJoints.erase(j->btJoint_);
    delete j->btJoint_;
    j->btJoint_ = nullptr;
  }
  if (j->builtA_) std::erase(j->builtA_->joints_, j);
  if (j->builtB_) std::erase(j->builtB_->joints_, j);
  j->builtA_ = j->builtB_ = nullptr;
  std::erase(w.joints, j);
  j->world_ = nullptr;
}

namespace {
// A frame whose first axis is `primary` and second as close to `secondary`
// as can be, both in world space.
btMatrix3x3 FrameBasis(btVector3 primary, btVector3 secondary) {
  primary = primary.length2() > 1e-12f ? primary.normalized() : btVector3(1, 0, 0);
  btVector3 third = primary.cross(secondary);
  if (third.length2() < 1e-12f) {
    btVector3 other = std::fabs(primary.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    third = primary.cross(other);
  }
  third.normalize();
  btVector3 second = third.cross(primary);
  return btMatrix3x3(primary.x(), second.x(), third.x(), primary.y(), second.y(), third.y(), primary.z(),
                     second.z(), third.z());
}

btTypedConstraint* MakeJoint(Joint* j, btRigidBody* a, btRigidBody* b) {
  const Transform& t = j->transform();
  btVector3 pivot = ToBt(t.TransformPoint(j->anchor));
  btVector3 axis = ToBt(t.TransformDirection(j->axis));
  auto frameIn = [](const btRigidBody* body, const btTransform& world) {
    return body ? body->getWorldTransform().inverse() * world : world;
  };
  if (auto* hinge = dynamic_cast<HingeJoint*>(j)) {
    // Bullet hinges turn about the frame's z axis.
    btMatrix3x3 basis = FrameBasis(axis, btVector3(0, 1, 0));
    btMatrix3x3 zAxis(basis[0][1], basis[0][2], basis[0][0], basis[1][1], basis[1][2], basis[1][0], basis[2][1],
                      basis[2][2], basis[2][0]);
    btTransform world(zAxis, pivot);
    btHingeConstraint* c = b ? new btHingeConstraint(*a, *b, frameIn(a, world), frameIn(b, world))
                             : new btHingeConstraint(*a, frameIn(a, world));
    if (hinge->useLimits) {
      float lo = std::min(hinge->minAngle, hinge->maxAngle) * math::kDeg2Rad;
      float hi = std::max(hinge->minAngle, hinge->maxAngle) * math::kDeg2Rad;
      c->setLimit(lo, hi);
    }
    return c;
  }
  if (auto* cone = dynamic_cast<ConeTwistJoint*>(j)) {
    btTransform world(FrameBasis(axis, ToBt(t.TransformDirection(cone->swingAxis))), pivot);
    btConeTwistConstraint* c = b ? new btConeTwistConstraint(*a, *b, frameIn(a, world), frameIn(b, world))
                                 : new btConeTwistConstraint(*a, frameIn(a, world));
    auto rad = [](float deg) { return std::clamp(deg, 0.0f, 180.0f) * math::kDeg2Rad; };
    c->setLimit(rad(cone->swingLimit1), rad(cone->swingLimit2), rad(cone->twistLimit));
    return c;
  }
  return nullptr;
}
}  // namespace

// --- keeping Bullet in step with the scene ---------------------------------
void PhysicsWorld::Impl::PlaceCollider(Impl& w, PhysicsWorld* self, Collider* c) {
  c->worldIndex_ = kNotPlaced;
  const Transform& t = c->transform();
  c->shapeScale_ = t.lossyScale();
  btCollisionShape* shape = MakeShape(c, dynamic_cast<MeshCollider*>(c), c->shapeScale_);
  if (!shape) return;
  shape->setUserPointer(c);
  shape->setUserIndex(kColliderShape);
  w.ownShapes.insert(shape);
  c->btShape_ = shape;

  Vec3 pos;
  Quat rot;
  ColliderWorldPose(c, pos, rot);
  Rigidbody* body = w.NearestBody(c, self);
  if (body) {
    const Transform& bt = body->transform();
    Quat inv = glm::inverse(bt.rotation());
    c->localPosition_ = inv * (pos - bt.position());
    c->localRotation_ = glm::normalize(inv * rot);
    c->body_ = body;
    c->worldIndex_ = kAttached;
    InsertBySerial(body->colliders_, c);
    if (!c->isTrigger()) {
      body->btCompound_->addChildShape(Pose(c->localPosition_, c->localRotation_), shape);
      UpdateBodyShape(w, body);
      return;
    }
  }
  auto* obj = new btCollisionObject();
  w.ownObjects.insert(obj);
  c->btObject_ = obj;
  obj->setCollisionShape(shape);
  obj->setUserPointer(c);
  obj->setUserIndex(kColliderObject);
  int flags = c->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (body) {
    obj->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    obj->forceActivationState(DISABLE_DEACTIVATION);
    obj->setWorldTransform(body->btBody_->getWorldTransform() * Pose(c->localPosition_, c->localRotation_));
  } else {
    obj->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    obj->forceActivationState(ISLAND_SLEEPING);
    obj->setWorldTransform(Pose(pos, rot));
    c->worldIndex_ = static_cast<int>(w.statics.size());
    bool rides = c->shape() == ColliderShape::Mesh && w.BodyAbove(c, self);
    w.ridingStatics += rides;
    w.statics.push_back(StaticEntry{&t, t.version(), c, rides});
  }
  w.AddHidden(obj);
}

// Joints whose bodies are both in the world are built; bodies are put in
// write-back order.
void PhysicsWorld::Impl::Sync(Impl& w, PhysicsWorld* self) {
  // After a batch of new colliders (a level being built), settle them into
  // the broadphase's tree of resting objects and rebuild its trees.
  if (w.treeGrowth >= std::max<size_t>(32, w.statics.size() / 10)) {
    for (int i = 0; i <= btDbvtBroadphase::STAGECOUNT; ++i) w.broadphase.collide(&w.dispatcher);
    w.broadphase.optimize();
    w.treeGrowth = 0;
  }
  if (w.bodiesUnsorted) {
    std::stable_sort(w.bodies.begin(), w.bodies.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    for (size_t i = 0; i < w.bodies.size(); ++i) w.bodies[i]->worldIndex_ = static_cast<int>(i);
    w.bodiesUnsorted = false;
  }
  if (w.jointsPending) {
    w.jointsPending = false;
    for (Joint* j : w.joints) {
      if (j->btJoint_) continue;
      Rigidbody* a = j->body();
      Rigidbody* b = j->connectedBody.get();
      if (!a || a->world_ != self) continue;
      if (b && b->world_ != self) continue;
      if (a == b) {
        Log::Error("{} on {}: the connected body is its own body; the joint does nothing", j->TypeName(),
                   j->gameObject().name);
        continue;
      }
      btTypedConstraint* c = MakeJoint(j, a->btBody_, b ? b->btBody_ : nullptr);
      if (!c) continue;
      w.ownJoints.insert(c);
      w.world.addConstraint(c, !j->enableCollision);
      j->btJoint_ = c;
      j->builtA_ = a;
      j->builtB_ = b;
      a->joints_.push_back(j);
      if (b) b->joints_.push_back(j);
    }
  }
}

// Static colliders whose transforms moved since we last looked.
void PhysicsWorld::Impl::RefreshStatics(Impl& w, PhysicsWorld* self) {
  if (Transform::changeCount() == w.scannedAt) return;  // nothing anywhere has moved
  w.scannedAt = Transform::changeCount();
  w.reconsider.clear();
  StaticEntry* e = w.statics.data();
  const size_t n = w.statics.size();
  for (size_t i = 0; i < n; ++i) {
    // version() sits at the end of a Transform; fetch that line ahead (only
    // a hint: wrong guesses cost nothing but time).
    if (i + 16 < n) __builtin_prefetch(reinterpret_cast<const char*>(e[i + 16].transform) + sizeof(Transform) - 4);
    const uint32_t v = e[i].transform->version();
    if (v == e[i].version) continue;
    e[i].version = v;
    Collider* c = e[i].collider;
    if (c->transform().lossyScale() != c->shapeScale_ || w.NearestBody(c, self)) {
      w.reconsider.push_back(c);  // new size, or it now sits under a body
      continue;
    }
    Vec3 pos;
    Quat rot;
    ColliderWorldPose(c, pos, rot);
    c->btObject_->setWorldTransform(Pose(pos, rot));
    w.RefreshBounds(c->btObject_);
  }
  for (Collider* c : w.reconsider) self->ColliderChanged(c);
}

void PhysicsWorld::Step(float dt) {
  Impl& w = *impl_;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);

  // Kinematic bodies follow their transforms; dynamic ones moved by hand jump.
  for (Rigidbody* b : w.bodies) {
    btRigidBody* rb = b->btBody_;
    const Transform& t = b->transform();
    if (t.version() != b->syncedVersion_) {
      b->syncedVersion_ = t.version();
      btTransform pose = Pose(t.position(), t.rotation());
      rb->setWorldTransform(pose);
      if (!b->isKinematic()) {
        rb->setInterpolationWorldTransform(pose);
        rb->activate(true);
      }
      w.world.updateSingleAabb(rb);
      Impl::PlaceBodyTriggers(w, b);
    }
    b->preStepVelocity_ = ToVec(rb->getLinearVelocity());
  }

  w.world.stepSimulation(dt, 0, dt);
  ++stepCount_;

  // Poses back to the transforms, parents first.
  const uint64_t beforeWriteBack = Transform::changeCount();
  for (Rigidbody* b : w.bodies) {
    btRigidBody* rb = b->btBody_;
    if (b->isKinematic()) {
      b->preStepVelocity_ = ToVec(rb->getLinearVelocity());
      continue;
    }
    if (!rb->isActive() && b->syncedVersion_ == b->transform().version()) continue;
    const btTransform& pose = rb->getWorldTransform();
    Transform& t = b->transform();
    t.SetPositionAndRotation(ToVec(pose.getOrigin()), ToQuat(pose.getRotation()));
    b->syncedVersion_ = t.version();
    Impl::PlaceBodyTriggers(w, b);
  }
  // If only bodies moved since the scan, no static has: skip the next scan.
  if (beforeWriteBack == w.scannedAt && w.ridingStatics == 0) w.scannedAt = Transform::changeCount();

  // Contacts that began in this step: collect first, then call.
  w.touches.clear();
  auto colliderOf = [](const btCollisionObject* o, int index) -> Collider* {
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<Rigidbody*>(o->getUserPointer());
    const btCompoundShape* compound = b->btCompound_;
    if (!compound || compound->getNumChildShapes() == 0) return nullptr;
    if (index < 0 || index >= compound->getNumChildShapes()) index = 0;
    return ColliderOfShape(compound->getChildShape(index));
  };
  const int manifolds = w.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    for (int p = 0; p < n; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      Collider* c0 = colliderOf(m->getBody0(), pt.m_index0);
      Collider* c1 = colliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      PairKey key = KeyOf(c0, c1);
      if (pt.getDistance() >= kEnterDistance && !std::binary_search(w.touching.begin(), w.touching.end(), key))
        continue;
      w.touches.push_back(Touch{key, c0, c1, m, p});
    }
  }
  std::stable_sort(w.touches.begin(), w.touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
  w.nowTouching.clear();
  for (const Touch& t : w.touches)
    if (w.nowTouching.empty() || !(w.nowTouching.back() == t.key)) w.nowTouching.push_back(t.key);

  struct Event {
    Collider* a;  // lower creation index
    Collider* b;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
    Collision forA, forB;
    bool trigger;
  };
  std::vector<Event> events;
  for (size_t i = 0; i < w.touches.size();) {
    size_t end = i;
    while (end < w.touches.size() && w.touches[end].key == w.touches[i].key) ++end;
    const Touch& first = w.touches[i];
    if (!std::binary_search(w.touching.begin(), w.touching.end(), first.key)) {
      Event ev;
      bool swap = first.c0->creationIndex() > first.c1->creationIndex();
      ev.a = swap ? first.c1 : first.c0;
      ev.b = swap ? first.c0 : first.c1;
      ev.bodyA = ev.a->attachedRigidbody();
      ev.bodyB = ev.b->attachedRigidbody();
      ev.trigger = ev.a->isTrigger() || ev.b->isTrigger();
      if (!ev.trigger) {
        auto velocityOf = [](const Rigidbody* body) { return body ? body->preStepVelocity_ : Vec3(0.0f); };
        Vec3 va = velocityOf(ev.bodyA), vb = velocityOf(ev.bodyB);
        auto describe = [](Collision& col, Collider* self, Collider* other, Rigidbody* otherBody, Vec3 rel) {
          col.collider = other;
          col.rigidbody = otherBody;
          col.gameObject = &other->gameObject();
          col.transform = &other->transform();
          col.thisCollider = self;
          col.relativeVelocity = rel;
        };
        describe(ev.forA, ev.a, ev.b, ev.bodyB, vb - va);
        describe(ev.forB, ev.b, ev.a, ev.bodyA, va - vb);
        for (size_t k = i; k < end; ++k) {
          const Touch& t = w.touches[k];
          const btManifoldPoint& pt = t.manifold->getContactPoint(t.point);
          Vec3 point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
          Vec3 normalOnB = ToVec(pt.m_normalWorldOnB);  // from body 1 towards body 0
          bool aIs0 = t.c0 == ev.a;
          Vec3 towardsA = aIs0 ? normalOnB : -normalOnB;
          float sep = pt.getDistance();
          ev.forA.contacts.push_back(ContactPoint{point, towardsA, sep, ev.a, ev.b});
          ev.forB.contacts.push_back(ContactPoint{point, -towardsA, sep, ev.b, ev.a});
        }
      }
      events.push_back(std::move(ev));
    }
    i = end;
  }
  w.touching.swap(w.nowTouching);

  if (!events.empty()) {
    auto live = [this](const Collider* c) {
      return c->world_ == this && c->isActiveAndEnabled() && !c->IsDestroyed() && !c->gameObject().IsDestroyed();
    };
    std::vector<Component*> receivers;
    auto gather = [&receivers](GameObject& go) {
      if (go.IsDestroyed() || !go.activeInHierarchy()) return;
      for (auto& comp : go.components()) receivers.push_back(comp.get());
    };
    auto sideReceivers = [&](Collider* c, Rigidbody* body) {
      receivers.clear();
      gather(c->gameObject());
      if (body && &body->gameObject() != &c->gameObject()) gather(body->gameObject());
    };
    for (Event& ev : events) {
      for (int side = 0; side < 2; ++side) {
        if (!live(ev.a) || !live(ev.b)) break;
        Collider* self = side == 0 ? ev.a : ev.b;
        Collider* other = side == 0 ? ev.b : ev.a;
        sideReceivers(self, side == 0 ? ev.bodyA : ev.bodyB);
        for (Component* r : receivers) {
          if (!live(ev.a) || !live(ev.b)) break;
          if (!r->isActiveAndEnabled() || r->IsDestroyed()) continue;
          if (ev.trigger)
            r->OnTriggerEnter(*other);
          else
            r->OnCollisionEnter(side == 0 ? ev.forA : ev.forB);
        }
      }
    }
  }

  if (recordDebugShapes_) RecordDebugShapes();
}

// --- queries ---------------------------------------------------------------
namespace {
bool ColliderMatches(const Collider* c, const PhysicsWorld* self, LayerMask mask, QueryTriggerInteraction triggers) {
  if (!c || !c->inWorld() || c->IsDestroyed() || c->gameObject().IsDestroyed()) return false;
  (void)self;
  if (triggers == QueryTriggerInteraction::Ignore && c->isTrigger()) return false;
  return (mask & (1u << (static_cast<unsigned>(c->gameObject().layer) & 31u))) != 0;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  const PhysicsWorld* self;
  LayerMask mask;
  QueryTriggerInteraction triggers;
  bool all;
  btVector3 from, to;
  struct Hit {
    Collider* collider;
    btScalar fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kColliderObject)
      return ColliderMatches(static_cast<const Collider*>(o->getUserPointer()), self, mask, triggers);
    return o->getUserIndex() == kBodyObject && (LayersOf(InfoOf(o)) & mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_collisionObject;
    Collider* c = nullptr;
    if (o->getUserIndex() == kColliderObject) {
      c = static_cast<Collider*>(o->getUserPointer());
    } else if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<Rigidbody*>(o->getUserPointer());
      int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
      const btCompoundShape* compound = PhysicsWorld::Impl::CompoundOf(b);
      if (compound && index >= 0 && index < compound->getNumChildShapes())
        c = ColliderOfShape(compound->getChildShape(index));
      if (!ColliderMatches(c, self, mask, triggers)) c = nullptr;
    }
    if (!c) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (all) {
      hits.push_back(Hit{c, r.m_hitFraction, n});
      return m_closestHitFraction;
    }
    if (!hits.empty() && (r.m_hitFraction > hits[0].fraction ||
                          (r.m_hitFraction == hits[0].fraction && c->creationIndex() > hits[0].collider->creationIndex())))
      return m_closestHitFraction;
    hits.assign(1, Hit{c, r.m_hitFraction, n});
    m_collisionObject = o;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};
}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                 QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  std::vector<RaycastHit> out;
  float len = glm::length(direction);
  if (!Finite(origin) || !std::isfinite(len) || len < 1e-8f || !(maxDistance > 0.0f)) return out;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);
  Vec3 dir = direction / len;
  // An endless ray ends past the far corner of everything in the world.
  btVector3 mn, mx;
  w.broadphase.getBroadphaseAabb(mn, mx);
  float reach = 0.0f;
  for (int i = 0; i < 8; ++i) {
    Vec3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
    reach = std::max(reach, glm::length(corner - origin));
  }
  float length = std::min(maxDistance, reach + 1.0f);
  if (!(length > 0.0f) || !std::isfinite(length)) return out;
  RayCallback cb;
  cb.self = this;
  cb.mask = mask;
  cb.triggers = triggers;
  cb.all = false;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + dir * length);
  cb.all = true;
  w.world.rayTest(cb.from, cb.to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
    if (a.collider != b.collider) return a.collider->creationIndex() < b.collider->creationIndex();
    return a.fraction < b.fraction;
  });
  for (size_t i = 0; i < cb.hits.size(); ++i) {
    if (i > 0 && cb.hits[i].collider == cb.hits[i - 1].collider) continue;  // nearest per collider
    const auto& h = cb.hits[i];
    float d = h.fraction * length;
    out.push_back(RaycastHit{origin + dir * d, ToVec(h.normal.normalized()), d, h.collider});
  }
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->creationIndex() < b.collider->creationIndex();
  });
  return out;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                           QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  float len = glm::length(direction);
  if (!Finite(origin) || !std::isfinite(len) || len < 1e-8f || !(maxDistance > 0.0f)) return false;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);
  Vec3 dir = direction / len;
  float length = maxDistance;
  if (!std::isfinite(length)) {
    btVector3 mn, mx;
    w.broadphase.getBroadphaseAabb(mn, mx);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
      Vec3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
      reach = std::max(reach, glm::length(corner - origin));
    }
    length = reach + 1.0f;
  }
  RayCallback cb;
  cb.self = this;
  cb.mask = mask;
  cb.triggers = triggers;
  cb.all = false;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + dir * length);
  w.world.rayTest(cb.from, cb.to, cb);
  if (cb.hits.empty()) return false;
  const auto& h = cb.hits[0];
  float d = h.fraction * length;
  hit = RaycastHit{origin + dir * d, ToVec(h.normal.normalized()), d, h.collider};
  return true;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
  RaycastHit hit;
  if (!Raycast(origin, direction, hit, maxDistance, mask, triggers)) return std::nullopt;
  return hit;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  std::vector<Collider*> out;
  if (!Finite(centre) || !std::isfinite(radius) || radius < 0.0f) return out;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);
  AabbCollect found;
  btVector3 c = ToBt(centre), ext(radius, radius, radius);
  w.broadphase.aabbTest(c - ext, c + ext, found);
  for (const btCollisionObject* o : found.found) {
    if (o->getUserIndex() == kColliderObject) {
      auto* col = static_cast<Collider*>(o->getUserPointer());
      if (ColliderMatches(col, this, mask, triggers) && SphereTouches(o->getCollisionShape(), o->getWorldTransform(), c, radius))
        out.push_back(col);
    } else if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<Rigidbody*>(o->getUserPointer());
      const btCompoundShape* compound = b->btCompound_;
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        Collider* col = ColliderOfShape(compound->getChildShape(i));
        if (!ColliderMatches(col, this, mask, triggers)) continue;
        btTransform pose = o->getWorldTransform() * compound->getChildTransform(i);
        if (SphereTouches(compound->getChildShape(i), pose, c, radius)) out.push_back(col);
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->creationIndex() < b->creationIndex(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// --- debug shapes ----------------------------------------------------------
void PhysicsWorld::RecordDebugShapes() {
  Impl& w = *impl_;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);
  debugShapes_.clear();
  auto add = [this](const Collider* c, const btCollisionShape* shape, const btTransform& pose, bool isStatic) {
    DebugShape d;
    d.type = c->shape();
    d.position = ToVec(pose.getOrigin());
    d.rotation = ToQuat(pose.getRotation());
    d.isTrigger = c->isTrigger();
    d.isStatic = isStatic;
    d.collider = c;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        d.size = 2.0f * ToVec(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
        break;
      case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
        d.size = Vec3(r);
        break;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        float r = cap->getRadius();
        d.size = Vec3(r, 2.0f * (cap->getHalfHeight() + r), r);
        if (cap->getUpAxis() == 0) d.rotation = d.rotation * glm::angleAxis(-0.5f * glm::pi<float>(), Vec3(0, 0, 1));
        if (cap->getUpAxis() == 2) d.rotation = d.rotation * glm::angleAxis(0.5f * glm::pi<float>(), Vec3(1, 0, 0));
        break;
      }
      default: d.size = c->transform().lossyScale(); break;
    }
    debugShapes_.push_back(d);
  };
  for (const StaticEntry& e : w.statics) add(e.collider, e.collider->btShape_, e.collider->btObject_->getWorldTransform(), true);
  for (Rigidbody* b : w.bodies) {
    const btCompoundShape* compound = b->btCompound_;
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (Collider* c = ColliderOfShape(compound->getChildShape(i)))
        add(c, compound->getChildShape(i), b->btBody_->getWorldTransform() * compound->getChildTransform(i), false);
    for (Collider* c : b->colliders_)
      if (c->btObject_) add(c, c->btShape_, c->btObject_->getWorldTransform(), false);
  }
  std::stable_sort(debugShapes_.begin(), debugShapes_.end(), [](const DebugShape& a, const DebugShape& b) {
    return a.collider->creationIndex() < b.collider->creationIndex();
  });
}

// ---------------------------------------------------------------------------
// Components: the parts that speak to Bullet
// ---------------------------------------------------------------------------
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void Rigidbody::ApplySettings() {
  btRigidBody* rb = btBody_;
  if (!rb || !world_) return;
  PhysicsWorld::Impl::UpdateBodyShape(*world_->impl_, this);
  auto damping = [](float drag) { return std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f); };
  rb->setDamping(damping(drag_), damping(angularDrag_));
  auto on = [this](RigidbodyConstraints f) { return HasFlag(constraints_, f) ? 0.0f : 1.0f; };
  rb->setLinearFactor(btVector3(on(RigidbodyConstraints::FreezePositionX), on(RigidbodyConstraints::FreezePositionY),
                                on(RigidbodyConstraints::FreezePositionZ)));
  btVector3 angular(on(RigidbodyConstraints::FreezeRotationX), on(RigidbodyConstraints::FreezeRotationY),
                    on(RigidbodyConstraints::FreezeRotationZ));
  rb->setAngularFactor(angular);
  if (!isKinematic_) {
    rb->setAngularVelocity(rb->getAngularVelocity() * angular);
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
    rb->activate(true);
  }
}

Vec3 Rigidbody::velocity() const {
  if (btBody_ && !isKinematic_) return ToVec(btBody_->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (!Finite(v)) return;
  velocity_ = v;
  if (btBody_ && !isKinematic_) {
    btBody_->setLinearVelocity(ToBt(v) * btBody_->getLinearFactor());
    if (v != Vec3(0.0f)) btBody_->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btBody_ && !isKinematic_) return ToVec(btBody_->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!Finite(w)) return;
  angularVelocity_ = w;
  if (btBody_ && !isKinematic_) {
    btBody_->setAngularVelocity(ToBt(w) * btBody_->getAngularFactor());
    if (w != Vec3(0.0f)) btBody_->activate(true);
  }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!btBody_ || isKinematic_ || !Finite(force)) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: btBody_->applyCentralForce(f); break;
    case ForceMode::Acceleration: btBody_->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: btBody_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
      btBody_->setLinearVelocity(btBody_->getLinearVelocity() + f * btBody_->getLinearFactor());
      break;
  }
  btBody_->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!btBody_ || isKinematic_ || !Finite(torque)) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: btBody_->applyTorque(t); break;
    case ForceMode::Acceleration: btBody_->applyTorque(btBody_->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: btBody_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
      btBody_->setAngularVelocity(btBody_->getAngularVelocity() + t * btBody_->getAngularFactor());
      break;
  }
  btBody_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return btBody_ && !isKinematic_ && btBody_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (btBody_ && !isKinematic_) btBody_->activate(true);
}

void Rigidbody::Sleep() {
  if (!btBody_ || isKinematic_) return;
  btBody_->setLinearVelocity(btVector3(0, 0, 0));
  btBody_->setAngularVelocity(btVector3(0, 0, 0));
  btBody_->setActivationState(ISLAND_SLEEPING);
}

}  // namespace updraft
