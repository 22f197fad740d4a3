// Queries: Raycast, RaycastAll, RaysIn and OverlapSphere. Each first brings Bullet up
// to date with the scene, so that static colliders moved by hand since the
// last step are found where they are now.
#include <algorithm>
#include <cmath>

#include "engine/physics/BulletBridge.h"
#include "engine/physics/Physics.h"

namespace updraft {

using namespace physics_detail;

namespace {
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

bool ColliderMatches(const Collider* c, const PhysicsWorld* self, LayerMask mask, QueryTriggerInteraction triggers) {
  if (!c || !c->inWorld() || c->IsDestroyed() || c->gameObject().IsDestroyed()) return false;
  (void)self;
  if (triggers == QueryTriggerInteraction::Ignore && c->isTrigger()) return false;
  return (mask & (1u << (static_cast<unsigned>(c->gameObject().layer) & 31u))) != 0;
}

// Whether a ray with this mask and trigger rule tests the object's shape at
// all (the ray queries and RaysIn share it).
bool RayLooksAt(const btCollisionObject* o, const PhysicsWorld* self, LayerMask mask, QueryTriggerInteraction triggers) {
  if (o->getUserIndex() == kColliderObject)
    return ColliderMatches(static_cast<const Collider*>(o->getUserPointer()), self, mask, triggers);
  return o->getUserIndex() == kBodyObject && (LayersOf(InfoOf(o)) & mask) != 0;
}

// The collider a ray's result stands for; none for a child of a body's
// compound that the mask or trigger rule leaves out.
Collider* HitCollider(const btCollisionWorld::LocalRayResult& r, const PhysicsWorld* self, LayerMask mask,
                      QueryTriggerInteraction triggers) {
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
  return c;
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld* world, LayerMask layers, QueryTriggerInteraction withTriggers, bool every,
              Vec3 start, Vec3 end)
      : self(world), mask(layers), triggers(withTriggers), all(every), from(ToBt(start)), to(ToBt(end)) {}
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
    return RayLooksAt(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask, triggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_collisionObject;
    Collider* c = HitCollider(r, self, mask, triggers);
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

// Stops at the first hit taken. Every hit is seen (the fraction to beat
// stays at the ray's end until then), each as Raycast would report it.
struct AnyRayCallback : btCollisionWorld::RayResultCallback {
  AnyRayCallback(const PhysicsWorld* world, LayerMask layers, QueryTriggerInteraction withTriggers, Vec3 start,
                 Vec3 unit, float rayLength, const std::function<bool(const RaycastHit&)>& rule)
      : self(world), mask(layers), triggers(withTriggers), origin(start), dir(unit), length(rayLength),
        accept(rule), from(ToBt(start)), to(ToBt(start + unit * rayLength)) {}
  const PhysicsWorld* self;
  LayerMask mask;
  QueryTriggerInteraction triggers;
  Vec3 origin, dir;
  float length;
  const std::function<bool(const RaycastHit&)>& accept;
  btVector3 from, to;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayLooksAt(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask, triggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_collisionObject;
    Collider* c = HitCollider(r, self, mask, triggers);
    if (!c) return m_closestHitFraction;
    if (accept) {
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      const float d = r.m_hitFraction * length;
      if (!accept(RaycastHit{origin + dir * d, ToVec(n.normalized()), d, c})) return m_closestHitFraction;
    }
    m_collisionObject = o;
    m_closestHitFraction = 0;  // nothing further is looked at
    return 0;
  }
};

// The broadphase boxes a region's rays could meet. Bullet's ray test looks at
// an object's shape only when the ray crosses the box of its leaf in the
// broadphase tree (which holds the shape, and more while it moves), so these
// are the boxes kept.
struct LeafCollect : btBroadphaseAabbCallback {
  const PhysicsWorld* self;
  LayerMask mask;
  QueryTriggerInteraction triggers;
  struct Leaf {
    const btCollisionObject* object;
    btVector3 min, max;
    bool inTree;  // a leaf of the tree: the ray test reaches it through its box
  };
  std::vector<Leaf> found;
  LeafCollect(const PhysicsWorld* world, LayerMask layers, QueryTriggerInteraction withTriggers)
      : self(world), mask(layers), triggers(withTriggers) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!RayLooksAt(o, self, mask, triggers)) return true;
    const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
    if (leaf) found.push_back({o, leaf->volume.Mins(), leaf->volume.Maxs(), true});
    else found.push_back({o, proxy->m_aabbMin, proxy->m_aabbMax, false});
    return true;
  }
};

// How far past their true size the region's boxes are taken: far beyond the
// rounding of a ray's end point (Bullet rebuilds it from the direction and
// the length), so a segment that misses a widened box misses the box itself
// in Bullet's own test too.
constexpr float kRegionSlack = 0.05f;

// Whether the segment a-b crosses the box, never false where it does.
bool SegmentMayCross(Vec3 a, Vec3 b, Vec3 mn, Vec3 mx) {
  const Vec3 d = b - a;
  float t0 = 0.0f, t1 = 1.0f;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-6f) {
      // Next to no travel along this axis: out only when both ends are out
      // on the same side.
      if (std::max(a[k], b[k]) < mn[k] || std::min(a[k], b[k]) > mx[k]) return false;
      continue;
    }
    const float inv = 1.0f / d[k];
    float ta = (mn[k] - a[k]) * inv, tb = (mx[k] - a[k]) * inv;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};
// How far a ray from `origin` can travel and still meet something: an
// endless ray ends past the far corner of everything in the world.
template <class Broadphase>
float WorldReach(Broadphase& broadphase, Vec3 origin) {
  btVector3 mn, mx;
  broadphase.getBroadphaseAabb(mn, mx);
  float reach = 0.0f;
  for (int i = 0; i < 8; ++i) {
    Vec3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
    reach = std::max(reach, glm::length(corner - origin));
  }
  return reach + 1.0f;
}
// The unit direction of a ray; false for one that meets nothing (not
// finite, no direction or no length).
bool RayDirection(Vec3 origin, Vec3 direction, float maxDistance, Vec3& dir) {
  float len = glm::length(direction);
  if (!Finite(origin) || !std::isfinite(len) || len < 1e-8f || !(maxDistance > 0.0f)) return false;
  dir = direction / len;
  return true;
}
}  // namespace

void PhysicsWorld::Impl::ReadyForQuery(Impl& w, PhysicsWorld* self) {
  Sync(w, self);
  RefreshStatics(w, self);
  Sync(w, self);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                 QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  std::vector<RaycastHit> out;
  Vec3 dir;
  if (!RayDirection(origin, direction, maxDistance, dir)) return out;
  Impl::ReadyForQuery(w, this);
  float length = std::min(maxDistance, WorldReach(w.broadphase, origin));
  if (!(length > 0.0f) || !std::isfinite(length)) return out;
  RayCallback cb(this, mask, triggers, true, origin, origin + dir * length);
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
  Vec3 dir;
  if (!RayDirection(origin, direction, maxDistance, dir)) return false;
  Impl::ReadyForQuery(w, this);
  float length = maxDistance;
  if (!std::isfinite(length)) length = WorldReach(w.broadphase, origin);
  RayCallback cb(this, mask, triggers, false, origin, origin + dir * length);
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

bool PhysicsWorld::RaycastAny(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction triggers, const std::function<bool(const RaycastHit&)>& accept) {
  Impl& w = *impl_;
  Vec3 dir;
  if (!RayDirection(origin, direction, maxDistance, dir)) return false;
  Impl::ReadyForQuery(w, this);
  float length = maxDistance;
  if (!std::isfinite(length)) length = WorldReach(w.broadphase, origin);
  AnyRayCallback cb(this, mask, triggers, origin, dir, length, accept);
  w.world.rayTest(cb.from, cb.to, cb);
  return cb.hasHit();
}

bool RayRegion::MayHit(Vec3 from, Vec3 to) const {
  if (!known_) return true;
  for (int k = 0; k < 3; ++k)
    if (!(from[k] >= min_[k] && from[k] <= max_[k] && to[k] >= min_[k] && to[k] <= max_[k])) return true;
  for (const Box& b : boxes_)
    if (SegmentMayCross(from, to, b.min, b.max)) return true;
  return false;
}

RayRegion PhysicsWorld::RaysIn(Vec3 min, Vec3 max, LayerMask mask, QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  RayRegion region;
  region.world_ = this;
  region.mask_ = mask;
  region.triggers_ = triggers;
  if (!Finite(min) || !Finite(max) || min.x > max.x || min.y > max.y || min.z > max.z) return region;
  Impl::ReadyForQuery(w, this);
  // A ray inside the box, as Bullet rebuilds it, stays inside the box widened
  // by the slack: every leaf it could cross reaches into that.
  const Vec3 slack(kRegionSlack);
  LeafCollect found(this, mask, triggers);
  w.broadphase.aabbTest(ToBt(min - slack), ToBt(max + slack), found);
  region.boxes_.reserve(found.found.size());
  region.candidates_.reserve(found.found.size());
  bool allInTree = true;
  for (const auto& leaf : found.found) {
    region.boxes_.push_back({ToVec(leaf.min) - slack, ToVec(leaf.max) + slack});
    region.candidates_.push_back({leaf.object, ToVec(leaf.min), ToVec(leaf.max)});
    allInTree = allInTree && leaf.inTree;
  }
  // Rays tested on the candidates must meet what the tree walk meets.
  region.ownRays_ = allInTree;
  region.min_ = min;
  region.max_ = max;
  region.known_ = true;
  return region;
}

bool RayRegion::Inside(Vec3 p) const {
  for (int k = 0; k < 3; ++k)
    if (!(p[k] >= min_[k] && p[k] <= max_[k])) return false;
  return true;
}

std::optional<RayRegion::Hit> RayRegion::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                  bool anyHit) const {
  Vec3 dir;
  if (!RayDirection(origin, direction, maxDistance, dir)) return std::nullopt;
  const Vec3 end = origin + dir * maxDistance;
  if (!ownRays_ || !world_ || !std::isfinite(maxDistance) || !Inside(origin) || !Inside(end)) {
    // Not a ray of the region: the world answers.
    auto hit = world_ ? world_->Raycast(origin, direction, maxDistance, mask_, triggers_)
                      : Physics::Raycast(origin, direction, maxDistance, mask_, triggers_);
    if (!hit) return std::nullopt;
    return Hit{hit->distance, hit->point};
  }
  RayCallback cb(world_, mask_, triggers_, false, origin, end);
  // The ray as Bullet's ray test sets it up, so that every leaf box is
  // tested as its walk down the tree tests it: a leaf it reaches is one
  // whose box passes (the boxes above it hold it, so pass too).
  btVector3 rayDir = cb.to - cb.from;
  rayDir.normalize();
  btVector3 inverse;
  unsigned int signs[3];
  for (int k = 0; k < 3; ++k) {
    inverse[k] = rayDir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[k];
    signs[k] = inverse[k] < 0.0;
  }
  const btScalar lambdaMax = rayDir.dot(cb.to - cb.from);
  const btVector3 zero(0, 0, 0);
  btTransform from, to;
  from.setIdentity();
  from.setOrigin(cb.from);
  to.setIdentity();
  to.setOrigin(cb.to);
  for (const Candidate& c : candidates_) {
    if (cb.m_closestHitFraction == btScalar(0.f) || (anyHit && !cb.hits.empty())) break;
    const btVector3 bounds[2] = {ToBt(c.min) - zero, ToBt(c.max) - zero};
    btScalar tmin = 1.f;
    if (!btRayAabb2(cb.from, inverse, signs, bounds, tmin, 0.f, lambdaMax)) continue;
    auto* o = const_cast<btCollisionObject*>(static_cast<const btCollisionObject*>(c.object));
    btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  }
  if (cb.hits.empty()) return std::nullopt;
  const float d = cb.hits[0].fraction * maxDistance;
  return Hit{d, origin + dir * d};
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  std::vector<Collider*> out;
  if (!Finite(centre) || !std::isfinite(radius) || radius < 0.0f) return out;
  Impl::ReadyForQuery(w, this);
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

bool PhysicsWorld::OverlapSphereHas(const Collider& c, Vec3 centre, float radius, LayerMask mask,
                                    QueryTriggerInteraction triggers) {
  Impl& w = *impl_;
  if (!Finite(centre) || !std::isfinite(radius) || radius < 0.0f) return false;
  Impl::ReadyForQuery(w, this);
  if (c.world_ != this || !ColliderMatches(&c, this, mask, triggers)) return false;
  // OverlapSphere's own tests on this one object: the broadphase's box test
  // on its leaf (a leaf the box meets is reached, as its parents' boxes hold
  // it), then the shape against the sphere.
  const btVector3 bc = ToBt(centre), ext(radius, radius, radius);
  const btDbvtVolume box = btDbvtVolume::FromMM(bc - ext, bc + ext);
  auto reached = [&](const btCollisionObject* o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    return proxy && proxy->leaf && Intersect(proxy->leaf->volume, box);
  };
  if (const btCollisionObject* o = c.btObject_)
    return reached(o) && SphereTouches(o->getCollisionShape(), o->getWorldTransform(), bc, radius);
  const Rigidbody* b = c.body_;
  if (!b || !b->btBody_ || !b->btCompound_ || !reached(b->btBody_)) return false;
  const btCompoundShape* compound = b->btCompound_;
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    if (ColliderOfShape(compound->getChildShape(i)) != &c) continue;
    const btTransform pose = b->btBody_->getWorldTransform() * compound->getChildTransform(i);
    if (SphereTouches(compound->getChildShape(i), pose, bc, radius)) return true;
  }
  return false;
}

}  // namespace updraft
