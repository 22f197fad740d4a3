// The Rigidbody members that read or drive its Bullet body: settings,
// velocities, forces and sleep. Out of the world, the velocities are kept for
// when the body joins.
#include <algorithm>
#include <cmath>

#include "engine/physics/BulletBridge.h"

namespace updraft {

using namespace physics_detail;

// Does nothing until the body has joined a world; the fields keep their values until then.
void Rigidbody::ApplySettings() {
  btRigidBody* rb = btBody_;
  if (!rb || !world_) return;
  PhysicsWorld::Impl::UpdateBodyShape(*world_->impl_, this);
  // Bullet scales velocity by (1 - damping)^dt, so this form makes speed decay as exp(-drag * t)
  // whatever the step length. Drag 1 gives damping of about 0.632, and negative drag clamps to 0.
  auto damping = [](float drag) { return std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f); };
  rb->setDamping(damping(drag_), damping(angularDrag_));
  // A frozen axis gets factor 0, a free one 1: FreezePositionX with FreezeRotationY gives linear
  // (0, 1, 1) and angular (1, 0, 1).
  auto on = [this](RigidbodyConstraints f) { return HasFlag(constraints_, f) ? 0.0f : 1.0f; };
  rb->setLinearFactor(btVector3(on(RigidbodyConstraints::FreezePositionX), on(RigidbodyConstraints::FreezePositionY),
                                on(RigidbodyConstraints::FreezePositionZ)));
  btVector3 angular(on(RigidbodyConstraints::FreezeRotationX), on(RigidbodyConstraints::FreezeRotationY),
                    on(RigidbodyConstraints::FreezeRotationZ));
  rb->setAngularFactor(angular);
  if (!isKinematic_) {
    // The factors only scale later forces and impulses, so speed already present on a newly frozen
    // axis must be cleared here or the body would keep drifting.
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
    // Setting a velocity does not wake a Bullet body, so a sleeping one would stay put; a zero
    // velocity lets it sleep on.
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

// Forces on a kinematic body or one out of the world are dropped, not kept for later as velocities
// are.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!btBody_ || isKinematic_ || !Finite(force)) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: btBody_->applyCentralForce(f); break;
    // Bullet divides by mass, so multiplying first cancels it: 3 m/s^2 on 2 kg becomes 6 N.
    case ForceMode::Acceleration: btBody_->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: btBody_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
      // This bypasses Bullet's impulse call, which applies the linear factor itself, so frozen
      // axes are masked by hand.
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
    // Inverting the inverse tensor gives the world-space inertia, the rotational counterpart of
    // mass.
    case ForceMode::Acceleration: btBody_->applyTorque(btBody_->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: btBody_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
      btBody_->setAngularVelocity(btBody_->getAngularVelocity() + t * btBody_->getAngularFactor());
      break;
  }
  btBody_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // A body that is merely about to fall asleep still counts as awake.
  return btBody_ && !isKinematic_ && btBody_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (btBody_ && !isKinematic_) btBody_->activate(true);
}

void Rigidbody::Sleep() {
  if (!btBody_ || isKinematic_) return;
  // Velocities are cleared first so that old motion does not resume on waking.
  btBody_->setLinearVelocity(btVector3(0, 0, 0));
  btBody_->setAngularVelocity(btVector3(0, 0, 0));
  btBody_->setActivationState(ISLAND_SLEEPING);
}

}  // namespace updraft
