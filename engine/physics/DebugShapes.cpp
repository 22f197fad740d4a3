// The debug view's shapes: every collider in the world as Bullet holds it.
#include <algorithm>

#include "engine/physics/BulletBridge.h"

namespace updraft {

using namespace physics_detail;

void PhysicsWorld::RecordDebugShapes() {
  Impl& w = *impl_;
  Impl::ReadyForQuery(w, this);
  // The list is rebuilt on every call from static colliders, the children of each body's compound,
  // and body colliders that have a collision object of their own.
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
        // Bullet stores half extents, so 0.5 becomes a full side of 1. The margin is included to
        // give the outer size.
        d.size = 2.0f * ToVec(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
        break;
      case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
        // A sphere's size holds its radius, not its diameter, in all three components.
        d.size = Vec3(r);
        break;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        float r = cap->getRadius();
        // Bullet's half height leaves out the round caps: half height 0.5 and radius 0.5 give 2 *
        // (0.5 + 0.5) = 2 from tip to tip.
        d.size = Vec3(r, 2.0f * (cap->getHalfHeight() + r), r);
        // The size above puts the length along y. A quarter turn about z brings y onto x, and the
        // one below about x brings y onto z.
        if (cap->getUpAxis() == 0) d.rotation = d.rotation * glm::angleAxis(-0.5f * math::kPi, Vec3(0, 0, 1));
        if (cap->getUpAxis() == 2) d.rotation = d.rotation * glm::angleAxis(0.5f * math::kPi, Vec3(1, 0, 0));
        break;
      }
      // Other shapes have no simple dimensions to report, so the object's world scale is passed
      // on.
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
    // Colliders with their own collision object are drawn at that object's pose, not through the
    // compound.
    for (Collider* c : b->colliders_)
      if (c->btObject_) add(c, c->btShape_, c->btObject_->getWorldTransform(), false);
  }
  // Creation order makes the list independent of how the world's own lists are arranged.
  std::stable_sort(debugShapes_.begin(), debugShapes_.end(), [](const DebugShape& a, const DebugShape& b) {
    return a.collider->creationIndex() < b.collider->creationIndex();
  });
}

}  // namespace updraft
