// The contact solver: steps with nothing to solve add the step's forces to
// the bodies' velocities themselves, exactly as the stock solver's setup and
// write-back would (see BulletBridge.h).
#include <cmath>

#include "engine/physics/BulletBridge.h"

namespace updraft::physics_detail {

namespace {
bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
// Small enough that no product in the gyroscopic term overflows.
bool Moderate(const btVector3& v) { return std::fabs(v.x()) < 1e6f && std::fabs(v.y()) < 1e6f && std::fabs(v.z()) < 1e6f; }

// Whether the stock solver gives this object a body of its own to write
// back (moving and kinematic bodies); everything else is its fixed body.
bool WrittenBack(const btCollisionObject* o) {
  const btRigidBody* rb = btRigidBody::upcast(o);
  return rb && (rb->getInvMass() != 0 || rb->isKinematicObject());
}
}  // namespace

// Nothing to solve: no joint, no contact point, and no manifold that brings
// in a body of its own beyond those listed (a kinematic body met by a
// manifold would be written back too).
bool Solver::NothingToSolve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                            int numManifolds, int numConstraints) const {
  if (numConstraints != 0) return false;
  auto listed = [&](const btCollisionObject* o) {
    for (int i = 0; i < numBodies; ++i)
      if (bodies[i] == o) return true;
    return false;
  };
  for (int m = 0; m < numManifolds; ++m) {
    const btPersistentManifold* manifold = manifolds[m];
    if (manifold->getNumContacts() != 0) return false;
    for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()})
      if (WrittenBack(o) && !listed(o)) return false;
  }
  // A body listed twice is written back once by the stock solver.
  for (int i = 0; i < numBodies; ++i)
    for (int j = 0; j < i; ++j)
      if (bodies[i] == bodies[j]) return false;
  return true;
}

btScalar Solver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                            int numManifolds, btTypedConstraint** constraints, int numConstraints,
                            const btContactSolverInfo& info, btIDebugDraw* debugDrawer, btDispatcher* dispatcher) {
  if (!quiet || !NothingToSolve(bodies, numBodies, manifolds, numManifolds, numConstraints))
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                           numConstraints, info, debugDrawer, dispatcher);
  ++quietSteps;
  const btScalar dt = info.m_timeStep;
  const btVector3 noChange(0, 0, 0);  // what iterating over nothing adds
  for (int i = 0; i < numBodies; ++i) {
    btRigidBody* rb = btRigidBody::upcast(bodies[i]);
    if (!rb || !WrittenBack(rb)) continue;
    // The solver body's set-up.
    const btVector3 linear = rb->getLinearVelocity();
    const btVector3 angular = rb->getAngularVelocity();
    const btVector3 forceImpulse = rb->getTotalForce() * rb->getInvMass() * dt;
    btVector3 torqueImpulse = rb->getTotalTorque() * rb->getInvInertiaTensorWorld() * dt;
    if (rb->getInvMass() != 0) {
      const int flags = rb->getFlags();
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT)
        torqueImpulse -= rb->computeGyroscopicForceExplicit(info.m_maxGyroscopicForce) * rb->getInvInertiaTensorWorld() * dt;
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)
        torqueImpulse += rb->computeGyroscopicImpulseImplicit_World(dt);
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) {
        // A body that does not turn gets zero from this (finite pose,
        // moderate inertia); whatever the signs of those zeros, the sum below is
        // then +0 on every axis either way, so it is left out.
        const btMatrix3x3& basis = rb->getWorldTransform().getBasis();
        const bool still = angular.x() == 0 && angular.y() == 0 && angular.z() == 0 && Moderate(rb->getLocalInertia()) &&
                           Finite(basis[0]) && Finite(basis[1]) && Finite(basis[2]);
        if (!still) torqueImpulse += rb->computeGyroscopicImpulseImplicit_Body(dt);
      }
    }
    // The write-back: velocities plus what the iterations added (nothing),
    // plus the step's forces.
    btVector3 lin = linear;
    btVector3 ang = angular;
    lin += noChange;
    ang += noChange;
    rb->setLinearVelocity(lin + forceImpulse);
    rb->setAngularVelocity(ang + torqueImpulse);
    if (info.m_splitImpulse) rb->setWorldTransform(btTransform(rb->getWorldTransform()));
    rb->setCompanionId(-1);
  }
  return 0;
}

}  // namespace updraft::physics_detail
