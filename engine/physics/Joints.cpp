// Joints: registering them with the world, and building their Bullet
// constraints once both bodies are in the world.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/Joints.h"

namespace updraft {

using namespace physics_detail;

// Only registers the joint, so joints and bodies may be enabled in any order. Adding it again to
// the same world does nothing.
void PhysicsWorld::AddJoint(Joint* j) {
  if (j->world_ == this) return;
  j->world_ = this;
  impl_->joints.push_back(j);
  impl_->jointsPending = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
  if (j->world_ != this) return;
  Impl& w = *impl_;
  // A joint may leave before it was ever built. When there is a constraint, it must be out of
  // Bullet's world before it is deleted.
  if (j->btJoint_) {
    w.world.removeConstraint(j->btJoint_);
    w.ownJoints.erase(j->btJoint_);
    delete j->btJoint_;
    j->btJoint_ = nullptr;
  }
  w.restCheck = true;
  // Uses the bodies recorded at build time, as connectedBody may already name another one:
  // SetConnectedBody changes it before the rebuild.
  if (j->builtA_) std::erase(j->builtA_->joints_, j);
  if (j->builtB_) std::erase(j->builtB_->joints_, j);
  j->builtA_ = j->builtB_ = nullptr;
  std::erase(w.joints, j);
  // Clearing this lets AddJoint accept the joint again.
  j->world_ = nullptr;
}

namespace {
// A frame whose first axis is `primary` and second as close to `secondary`
// as can be, both in world space.
btMatrix3x3 FrameBasis(btVector3 primary, btVector3 secondary) {
  // An axis of almost no length cannot be normalized, so x stands in for it.
  primary = primary.length2() > 1e-12f ? primary.normalized() : btVector3(1, 0, 0);
  btVector3 third = primary.cross(secondary);
  // Parallel axes leave the cross product near zero, so a world axis well away from the primary
  // replaces the secondary. With both along y, x is taken, and the frame's second axis becomes x
  // and its third -z.
  if (third.length2() < 1e-12f) {
    btVector3 other = std::fabs(primary.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    third = primary.cross(other);
  }
  third.normalize();
  btVector3 second = third.cross(primary);
  // The three axes form the columns of a right-handed rotation.
  return btMatrix3x3(primary.x(), second.x(), third.x(), primary.y(), second.y(), third.y(), primary.z(),
                     second.z(), third.z());
}

btTypedConstraint* MakeJoint(Joint* j, btRigidBody* a, btRigidBody* b) {
  const Transform& t = j->transform();
  btVector3 pivot = ToBt(t.TransformPoint(j->anchor));
  btVector3 axis = ToBt(t.TransformDirection(j->axis));
  // Turns a world frame into the body's local space. Without a body the frame stays in world
  // space, the fixed side of the joint.
  auto frameIn = [](const btRigidBody* body, const btTransform& world) {
    return body ? body->getWorldTransform().inverse() * world : world;
  };
  if (auto* hinge = dynamic_cast<HingeJoint*>(j)) {
    // Bullet hinges turn about the frame's z axis.
    btMatrix3x3 basis = FrameBasis(axis, btVector3(0, 1, 0));
    // Moves the columns round by one, so the hinge axis becomes z. Shifting all three in a cycle
    // keeps the frame right-handed, which swapping two would not.
    btMatrix3x3 zAxis(basis[0][1], basis[0][2], basis[0][0], basis[1][1], basis[1][2], basis[1][0], basis[2][1],
                      basis[2][2], basis[2][0]);
    btTransform world(zAxis, pivot);
    btHingeConstraint* c = b ? new btHingeConstraint(*a, *b, frameIn(a, world), frameIn(b, world))
                             : new btHingeConstraint(*a, frameIn(a, world));
    if (hinge->useLimits) {
      // The limits may be given in either order: 45 and -45 still become about -0.785 to 0.785
      // radians.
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
    // Limits are held to 0..180 degrees before conversion, so 200 becomes pi and -10 becomes 0.
    auto rad = [](float deg) { return std::clamp(deg, 0.0f, 180.0f) * math::kDeg2Rad; };
    c->setLimit(rad(cone->swingLimit1), rad(cone->swingLimit2), rad(cone->twistLimit));
    return c;
  }
  return nullptr;
}
}  // namespace

// Joints whose bodies are both in the world are built.
void PhysicsWorld::Impl::BuildPendingJoints(Impl& w, PhysicsWorld* self) {
  // Cleared before the loop. A joint skipped below because a body is not in this world stays in
  // the list and is tried again when the flag is next set.
  w.jointsPending = false;
  for (Joint* j : w.joints) {
    if (j->btJoint_) continue;
    Rigidbody* a = j->body();
    Rigidbody* b = j->connectedBody.get();
    if (!a || a->world_ != self) continue;
    // A null connected body passes this test and gives a joint to the world; one outside this
    // world makes the joint wait.
    if (b && b->world_ != self) continue;
    if (a == b) {
      Log::Error("{} on {}: the connected body is its own body; the joint does nothing", j->TypeName(),
                 j->gameObject().name);
      continue;
    }
    Wake(w, a);  // the joint's frames come from the bodies' poses
    if (b) Wake(w, b);
    btTypedConstraint* c = MakeJoint(j, a->btBody_, b ? b->btBody_ : nullptr);
    if (!c) continue;
    w.ownJoints.insert(c);
    // Bullet's second argument asks whether to disable collisions between the linked bodies, hence
    // the negation.
    w.world.addConstraint(c, !j->enableCollision);
    j->btJoint_ = c;
    // Recorded so that RemoveJoint can take the joint off exactly these two bodies' lists.
    j->builtA_ = a;
    j->builtB_ = b;
    a->joints_.push_back(j);
    if (b) b->joints_.push_back(j);
  }
}

}  // namespace updraft
