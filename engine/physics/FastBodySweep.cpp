// Continuous detection for fast bodies. Bullet sweeps only bodies with a
// convex shape; ours are compounds, so each fast body sweeps its own sphere
// (inside its fattest collider) along its step and stops where the sphere
// would first hit.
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

}  // namespace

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

}  // namespace updraft::physics_detail
