// Continuous detection for fast bodies. Bullet sweeps only bodies with a
// convex shape; ours are compounds, so each fast body sweeps its own sphere
// (inside its fattest collider) along its step and stops where the sphere
// would first hit.
#include <algorithm>
#include <cstring>

#include "engine/physics/BulletBridge.h"

namespace updraft::physics_detail {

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

// Records which objects a sweep's broadphase walk offers (a check of the
// sweep along pairs below), finding nothing itself.
struct OfferedCallback : btCollisionWorld::ConvexResultCallback {
  std::vector<const btCollisionObject*>* offered = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    offered->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return m_closestHitFraction; }
};
}  // namespace

// A sweep of a sphere from `from` to `to` tests every object whose
// broadphase leaf, widened by the sphere's box, its path crosses. When that
// path with the sphere lies inside the moving body's own leaf, each of those
// leaves overlaps the body's, and every overlap that the touch rules allow
// has its pair: the body's pairs hold all the sweep can hit, and the walk of
// both trees is not needed. The same box test picks among them, and the
// result (the nearest approaching hit) does not depend on the order.
bool SweptWorld::SweepAlongPairs(const btRigidBody* body, const btSphereShape& sphere, const btTransform& from,
                                 const btTransform& to, btCollisionWorld::ConvexResultCallback& cb) {
  const auto* me = static_cast<const btDbvtProxy*>(body->getBroadphaseHandle());
  if (!me || !me->leaf) return false;
  // The sphere's box about its centre, as convexSweepTest works it out for
  // a sweep that does not turn: its margin (the radius) each way.
  const btScalar r = sphere.getMargin();
  const btVector3 castMin(-r, -r, -r), castMax(r, r, r);
  btVector3 lo = from.getOrigin(), hi = from.getOrigin();
  lo.setMin(to.getOrigin());
  hi.setMax(to.getOrigin());
  const btVector3 slack(0.01f, 0.01f, 0.01f);  // far past the box test's rounding
  if (!me->leaf->volume.Contain(btDbvtVolume::FromMM(lo + castMin - slack, hi + castMax + slack))) return false;
  // The ray set-up of the walk.
  const btVector3 path = to.getOrigin() - from.getOrigin();
  const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
  btVector3 inverse;
  unsigned signs[3];
  for (int k = 0; k < 3; ++k) {
    inverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[k];
    signs[k] = inverse[k] < btScalar(0);
  }
  const btScalar lambdaMax = dir.dot(path);
  btBroadphasePairArray& pairs = getBroadphase()->getOverlappingPairCache()->getOverlappingPairArray();
  candidates_.clear();
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& p = pairs[i];
    const btBroadphaseProxy* other = p.m_pProxy0 == me ? p.m_pProxy1 : p.m_pProxy1 == me ? p.m_pProxy0 : nullptr;
    if (!other) continue;
    const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(other)->leaf;
    const btVector3 bounds[2] = {leaf->volume.Mins() - castMax, leaf->volume.Maxs() - castMin};
    btScalar tmin = 1;
    if (btRayAabb2(from.getOrigin(), inverse, signs, bounds, tmin, 0, lambdaMax)) candidates_.push_back(other);
  }
  for (const btBroadphaseProxy* proxy : candidates_) {
    if (cb.m_closestHitFraction == btScalar(0)) break;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
    objectQuerySingle(&sphere, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb,
                      getDispatchInfo().m_allowedCcdPenetration);
  }
  if (checkSweeps) {
    // The sphere's box the long way round.
    btVector3 linVel, angVel;
    btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
    btTransform turn;
    turn.setIdentity();
    turn.setRotation(from.getRotation());
    btVector3 walkMin, walkMax;
    sphere.calculateTemporalAabb(turn, btVector3(0, 0, 0), angVel, 1.0f, walkMin, walkMax);
    const bool sameBox = std::memcmp(&walkMin, &castMin, 3 * sizeof(btScalar)) == 0 &&
                         std::memcmp(&walkMax, &castMax, 3 * sizeof(btScalar)) == 0;
    // What the walk of both trees would have offered, among what the touch
    // rules let through, against what the pairs offered.
    OfferedCallback offered;
    std::vector<const btCollisionObject*> walk, picked;
    offered.offered = &walk;
    convexSweepTest(&sphere, from, to, offered, getDispatchInfo().m_allowedCcdPenetration);
    for (const btBroadphaseProxy* proxy : candidates_) picked.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    auto touchable = [&](std::vector<const btCollisionObject*>& v) {
      std::erase_if(v, [&](const btCollisionObject* o) { return o == body || !o->hasContactResponse() || !MayTouch(body, o); });
      std::sort(v.begin(), v.end());
    };
    touchable(walk);
    touchable(picked);
    ++sweepsChecked;
    if (walk != picked || !sameBox) ++sweepMismatches;
  }
  return true;
}

void SweptWorld::createPredictiveContacts(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCollisionShape()->isConvex()) {
      btDiscreteDynamicsWorld::createPredictiveContacts(dt);
      return;
    }
  // What the stock pass leaves behind for bodies it makes no contacts for.
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
}

// Sweeps before the bodies move, clamps as they move. Each body's step is
// predicted once, for its sweep and its move; bodies of one convex shape
// (and the stock restitution of predictive contacts) take Bullet's own pass
// after the sweeps instead.
void SweptWorld::integrateTransforms(btScalar dt) {
  stops_.clear();
  const int n = m_nonStaticRigidBodies.size();
  bool ownPass = sweepAlongPairs && !m_applySpeculativeContactRestitution;
  for (int i = 0; i < n && ownPass; ++i) ownPass = !m_nonStaticRigidBodies[i]->getCollisionShape()->isConvex();
  predicted_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    btTransform& predicted = predicted_[static_cast<size_t>(i)];
    body->predictIntegratedTransform(dt, predicted);
    btScalar threshold2 = body->getCcdSquareMotionThreshold();
    if (threshold2 == 0) continue;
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
    if (!sweepAlongPairs || !SweepAlongPairs(body, sphere, from, to, cb))
      convexSweepTest(&sphere, from, to, cb, getDispatchInfo().m_allowedCcdPenetration);
    if (cb.hasHit()) stops_.push_back({body, body->getWorldTransform().getOrigin(), motion, cb.m_closestHitFraction});
  }
  if (!ownPass) {
    btDiscreteDynamicsWorld::integrateTransforms(dt);
    for (const auto& s : stops_) {
      btTransform pose = s.body->getWorldTransform();
      pose.setOrigin(s.start + s.motion * s.fraction);
      s.body->proceedToTransform(pose);
    }
    return;
  }
  // Bullet's pass for compounds (it sweeps only convex shapes), with the
  // stopped bodies moved straight to where they stop.
  size_t next = 0;
  for (int i = 0; i < n; ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    btTransform& pose = predicted_[static_cast<size_t>(i)];
    if (next < stops_.size() && stops_[next].body == body) {
      pose.setOrigin(stops_[next].start + stops_[next].motion * stops_[next].fraction);
      ++next;
    }
    body->proceedToTransform(pose);
  }
}

}  // namespace updraft::physics_detail
