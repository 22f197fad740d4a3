// Bodies and colliders in Bullet: collider shapes, a body's compound of solid
// colliders, placing each collider on its body or on its own object, and
// static colliders following their transforms.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletBridge.h"

namespace updraft {

using namespace physics_detail;

namespace {
// Keeps the list ordered by creationIndex whatever the order of attaching: 7 put into 2, 5, 9
// lands before 9. The list must already be sorted, since the place is found by binary search.
void InsertBySerial(std::vector<Collider*>& list, Collider* c) {
  auto at = std::lower_bound(list.begin(), list.end(), c, [](const Collider* a, const Collider* b) {
    return a->creationIndex() < b->creationIndex();
  });
  list.insert(at, c);
}

// Counts the ancestors: 0 for a root, 2 for a grandchild of a root.
int DepthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}
}  // namespace

// Defined here, where Bullet's types are complete, because meshData_ owns a Bullet object that the
// destructor has to delete.
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

// Returns a new shape that the caller must own, or null when a mesh has no usable triangle. Boxes,
// spheres and capsules take the scale without its sign, as their sizes cannot be negative; meshes
// keep the sign, so a mirrored object gets a mirrored mesh.
btCollisionShape* PhysicsWorld::Impl::MakeShape(Collider* c, MeshCollider* mesh, Vec3 scale) {
  Vec3 s = glm::abs(scale);
  switch (c->shape()) {
    case ColliderShape::Box: {
      // Bullet takes half extents: size 2 at scale 3 gives 3. The lower limit keeps a flat or
      // zero-scaled box from having no thickness.
      Vec3 he = 0.5f * static_cast<BoxCollider*>(c)->size() * s;
      return new btBoxShape(ToBt(glm::max(he, Vec3(1e-4f))));
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 3)
      // gives 1.5.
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
      // The collider's height includes the round ends, while Bullet wants only the distance
      // between their centres. Radius 0.5, height 2 and direction 1 at scale (1, 2, 3) give r =
      // 1.5 and h = 4 - 3 = 1. A capsule shorter than its two ends gets 0 and acts as a sphere.
      float h = std::max(cap->height() * s[axis] - 2.0f * r, 0.0f);
      if (axis == 0) return new btCapsuleShapeX(r, h);
      if (axis == 2) return new btCapsuleShapeZ(r, h);
      return new btCapsuleShape(r, h);
    }
    case ColliderShape::Mesh: {
      if (!mesh) return nullptr;
      // Bullet's vertex array keeps pointers into these buffers instead of copying them. They may
      // be refilled only once the previous shape is gone, which ColliderChanged ensures by
      // detaching before it places.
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
      // An incomplete last triple is ignored: 7 indices give two triangles and one unused index.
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

// --- colliders -------------------------------------------------------------
void PhysicsWorld::AddCollider(Collider* c) {
  if (c->world_ == this) return;
  ++collidersJoined_;
  c->world_ = this;
  c->body_ = nullptr;
  Impl::PlaceCollider(*impl_, this, c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  if (c->world_ != this) return;
  // Detaching comes first, while the collider still knows its body and its slot.
  Impl::DetachCollider(*impl_, c);
  c->world_ = nullptr;
  c->worldIndex_ = kNotPlaced;
  const uint64_t id = c->creationIndex();
  // A pair names its colliders by creation index, and this one may be on either side. Pairs are
  // dropped on leaving the world but not in ColliderChanged, so a rebuild keeps them.
  std::erase_if(impl_->touching, [id](const PairKey& k) { return k.lo == id || k.hi == id; });
}

// Rebuilds the shape and chooses the body anew, so it covers a change of size, trigger flag or
// parent alike. A static collider may get a different slot in statics.
void PhysicsWorld::ColliderChanged(Collider* c) {
  if (c->world_ != this) return;
  Impl::DetachCollider(*impl_, c);
  Impl::PlaceCollider(*impl_, this, c);
}

// --- bodies ----------------------------------------------------------------
// Mass, inertia and continuous detection from the body's current children.
void PhysicsWorld::Impl::UpdateBodyShape(Impl& w, Rigidbody* b) {
  w.restCheck = true;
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
      // Half extents (1, 0.2, 3) and (0.5, 0.5, 0.5) have smallest values 0.2 and 0.5, so the
      // second child wins. The motion threshold below becomes 0.5 and the swept radius 0.45, and
      // ccdCentre_ is the middle of that child's box in body space.
      if (smallest > fattest) {
        fattest = smallest;
        b->ccdCentre_ = ToVec((mn + mx) * 0.5f);
      }
    }
  } else {
    // A solid ball has inertia 0.4 * m * r * r, which is 0.1 * m for r = 0.5. Bullet reads zero
    // inertia as a body that cannot be turned, so a body without solid colliders needs some value
    // here.
    float k = 0.1f * b->mass();  // a 0.5 m ball
    inertia.setValue(k, k, k);
  }
  if (b->isKinematic())
    rb->setMassProps(0, btVector3(0, 0, 0));
  else
    rb->setMassProps(b->mass(), inertia);
  // setMassProps changes only the local inertia; the world-space tensor has to be derived from it
  // again.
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
  // A resting body has no broadphase proxy, so there are no bounds to update until Wake makes one.
  if (rb->getBroadphaseHandle()) w.world.updateSingleAabb(rb);
}

// True for a kinematic body with no joints, no solid shapes and no trigger objects, so that
// leaving it out of the broadphase loses no contact.
bool PhysicsWorld::Impl::NeedsNoStep(const Rigidbody* b) {
  if (!b->isKinematic() || !b->joints_.empty() || b->btCompound_->getNumChildShapes() > 0) return false;
  for (const Collider* c : b->colliders_)
    if (c->btObject_) return false;
  return true;
}

// The body stays in Bullet's world and gives up only its broadphase proxy. Its cached pairs are
// cleaned while the proxy still exists, since they refer to it.
void PhysicsWorld::Impl::Rest(Impl& w, Rigidbody* b) {
  btRigidBody* rb = b->btBody_;
  if (btBroadphaseProxy* bp = rb->getBroadphaseHandle()) {
    w.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bp, &w.dispatcher);
    w.broadphase.destroyProxy(bp, &w.dispatcher);
    rb->setBroadphaseHandle(nullptr);
  }
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::Wake(Impl& w, Rigidbody* b) {
  if (!Resting(b)) return;
  btRigidBody* rb = b->btBody_;
  const Transform& t = b->transform();
  // The pose is taken from the transform again before the proxy is made, because the proxy's first
  // bounds are computed from it. syncedVersion_ then records which transform version the body
  // matches.
  const btTransform pose = Pose(t.position(), t.rotation());
  rb->setWorldTransform(pose);
  rb->setInterpolationWorldTransform(pose);
  b->syncedVersion_ = t.version();
  btVector3 mn, mx;
  rb->getCollisionShape()->getAabb(pose, mn, mx);
  rb->setBroadphaseHandle(w.broadphase.createProxy(mn, mx, rb->getCollisionShape()->getShapeType(), rb,
                                                   btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter,
                                                   &w.dispatcher));
  w.world.updateSingleAabb(rb);
}

// restCheck is raised wherever a body's kind, shape or colliders change and lowered here. Bodies
// already in the right state are left alone, so repeated calls do not remake proxies.
void PhysicsWorld::Impl::SettleResting(Impl& w) {
  w.restCheck = false;
  for (Rigidbody* b : w.bodies) {
    if (!b->btBody_) continue;
    const bool idle = NeedsNoStep(b);
    if (idle && !Resting(b)) Rest(w, b);
    else if (!idle && Resting(b)) Wake(w, b);
  }
}

// Solid colliders move inside the compound and have no btObject_, so only triggers are placed
// here. The pose comes from Bullet's body, not from the scene transform.
void PhysicsWorld::Impl::PlaceBodyTriggers(Impl& w, Rigidbody* b) {
  const btTransform& pose = b->btBody_->getWorldTransform();
  for (Collider* c : b->colliders_) {
    if (!c->btObject_) continue;
    c->btObject_->setWorldTransform(pose * Pose(c->localPosition_, c->localRotation_));
    w.RefreshBounds(c->btObject_);
  }
}

void PhysicsWorld::Impl::ConfigureBodyKind(Impl& w, Rigidbody* b) {
  w.restCheck = true;
  btRigidBody* rb = b->btBody_;
  // Both kind bits are cleared first, so a body that stops being kinematic becomes a dynamic one.
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b->isKinematic()) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    // forceActivationState is needed in both branches: the plain setter does not leave
    // DISABLE_DEACTIVATION, so a body that turned dynamic could never fall asleep.
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags);
    rb->forceActivationState(ACTIVE_TAG);
    rb->setDeactivationTime(0);
  }
}

// Takes a collider out of Bullet; it stays registered with no place.
void PhysicsWorld::Impl::DetachCollider(Impl& w, Collider* c) {
  w.restCheck = true;
  if (c->worldIndex_ >= 0) {
    // An index of zero or more is a slot in statics. The last entry fills the gap and its collider
    // learns the new slot: taking A out of A, B, C leaves C, B with C at 0. When c is itself the
    // last entry this is a self-assignment, and its index is reset at the end.
    auto slot = static_cast<size_t>(c->worldIndex_);
    w.statics[slot].transform->Watch(false);
    w.statics[slot] = w.statics.back();
    w.statics[slot].collider->worldIndex_ = c->worldIndex_;
    w.statics.pop_back();
  }
  // The object goes before the shape it points to, which is deleted last of all.
  if (c->btObject_) {
    w.RemoveHidden(c->btObject_);
    w.ownObjects.erase(c->btObject_);
    delete c->btObject_;
    c->btObject_ = nullptr;
  }
  if (Rigidbody* b = c->body_) {
    std::erase(b->colliders_, c);
    if (c->btShape_ && b->btCompound_) {
      // A trigger's shape was never added to the compound. Mass and inertia are worked out again
      // only when a solid child really leaves.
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

// The compound starts empty. Colliders in the world that now find this body nearest are placed
// again at the end, when the body is already registered and can receive them.
void PhysicsWorld::AddBody(Rigidbody* b) {
  if (b->world_ == this) return;
  Impl& w = *impl_;
  b->world_ = this;
  b->btCompound_ = new btCompoundShape(false, 0);
  w.ownShapes.insert(b->btCompound_);
  btRigidBody::btRigidBodyConstructionInfo info(b->mass(), nullptr, b->btCompound_);
  b->btBody_ = new physics_detail::Body(info);
  w.ownBodies.insert(b->btBody_);
  btRigidBody* rb = b->btBody_;
  rb->setUserPointer(b);
  rb->setUserIndex(kBodyObject);
  // Gravity is set per body in UpdateBodyShape. Without this flag, adding the body to the world
  // would overwrite it with the world's own value.
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb->setSleepingThresholds(0.1f, 0.15f);
  const Transform& t = b->transform();
  btTransform pose = Pose(t.position(), t.rotation());
  rb->setWorldTransform(pose);
  rb->setInterpolationWorldTransform(pose);
  b->syncedVersion_ = t.version();
  b->depth_ = DepthOf(t);
  // The kind must be settled before addRigidBody, because Bullet sorts the body by its flags as it
  // joins.
  Impl::ConfigureBodyKind(w, b);
  w.world.addRigidBody(rb, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  b->ApplySettings();
  if (!b->isKinematic()) {
    // These are the velocities RemoveBody saved if the body was in a world before.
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
  // The loop walks a copy, so that removing and adding joints may change joints_ without upsetting
  // it.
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
  // ColliderChanged erases from colliders_ through DetachCollider, hence the copy. All colliders
  // must be off the compound before it is deleted below.
  for (Collider* c : std::vector<Collider*>(b->colliders_)) ColliderChanged(c);
  for (Collider* c : b->gameObject().GetComponentsInChildren<Collider>())
    if (c->world_ == this && c->shape() == ColliderShape::Mesh) ColliderChanged(c);
  // The order matters: out of the world, then the body, then the compound the body uses as its
  // shape.
  w.world.removeRigidBody(b->btBody_);
  w.ownBodies.erase(b->btBody_);
  delete b->btBody_;
  b->btBody_ = nullptr;
  w.ownShapes.erase(b->btCompound_);
  delete b->btCompound_;
  b->btCompound_ = nullptr;
  std::erase(w.bodies, b);
  // The erase keeps the order of the remaining bodies, so each one after the gap moves down and
  // needs its new index.
  for (size_t i = 0; i < w.bodies.size(); ++i) w.bodies[i]->worldIndex_ = static_cast<int>(i);
  b->world_ = nullptr;
  b->worldIndex_ = -1;
}

void PhysicsWorld::BodySettingsChanged(Rigidbody* b) {
  if (b->world_ != this || !b->btBody_) return;
  Impl& w = *impl_;
  // Changing kind means new broadphase pairs: leave and rejoin.
  w.world.removeRigidBody(b->btBody_);
  Impl::ConfigureBodyKind(w, b);
  const Transform& t = b->transform();
  btTransform pose = Pose(t.position(), t.rotation());
  b->btBody_->setWorldTransform(pose);
  b->btBody_->setInterpolationWorldTransform(pose);
  b->syncedVersion_ = t.version();
  w.world.addRigidBody(b->btBody_, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  // Runs after rejoining, so the body has a proxy again and its bounds are refreshed too.
  Impl::UpdateBodyShape(w, b);
  for (Collider* c : b->colliders_)
    if (c->btObject_) {
      w.RemoveHidden(c->btObject_);
      w.AddHidden(c->btObject_);
    }
  Impl::PlaceBodyTriggers(w, b);
  if (!b->isKinematic()) b->ApplySettings();
}

// --- keeping Bullet in step with the scene ---------------------------------
void PhysicsWorld::Impl::PlaceCollider(Impl& w, PhysicsWorld* self, Collider* c) {
  c->worldIndex_ = kNotPlaced;
  const Transform& t = c->transform();
  // Kept so that RefreshStatics can tell a change of size, which needs a new shape, from a plain
  // move.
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
    Wake(w, body);  // its pose is needed now
    const Transform& bt = body->transform();
    Quat inv = glm::inverse(bt.rotation());
    // Gives the pose in the body's frame without its scale, which the shape already includes. For
    // a body at (10, 0, 0) turned 90 degrees about z, a collider at (10, 2, 0) gets (2, 0, 0).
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
  // The flag lets Bullet report overlaps with a trigger without pushing anything apart.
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
    w.statics.push_back(StaticEntry{&t, t.version(), c});
    // Watching makes moves of this transform count in RefreshStatics; DetachCollider takes the
    // watch back.
    t.Watch(true);
  }
  w.AddHidden(obj);
}

// Static colliders whose transforms moved since we last looked: those under
// the transforms recorded as moved (in slot order), or, when the record does
// not reach back to the last look, every one.
void PhysicsWorld::Impl::RefreshStatics(Impl& w, PhysicsWorld* self) {
  if (Transform::watchedChangeCount() == w.scannedAt) return;  // no static has moved
  const uint64_t since = w.scannedAt;
  w.scannedAt = Transform::watchedChangeCount();
  w.reconsider.clear();
  StaticEntry* e = w.statics.data();
  const size_t n = w.statics.size();
  auto refresh = [&](size_t i) {
    // An equal version means the pose is still current, so a full scan costs little for colliders
    // that stayed put.
    const uint32_t v = e[i].transform->version();
    if (v == e[i].version) return;
    e[i].version = v;
    Collider* c = e[i].collider;
    if (c->transform().lossyScale() != c->shapeScale_ || w.NearestBody(c, self)) {
      w.reconsider.push_back(c);  // new size, or it now sits under a body
      return;
    }
    Vec3 pos;
    Quat rot;
    ColliderWorldPose(c, pos, rot);
    c->btObject_->setWorldTransform(Pose(pos, rot));
    w.RefreshBounds(c->btObject_);
  };
  w.movedTransforms.clear();
  if (w.scanAllStatics || !Transform::WatchedMovesSince(since, w.movedTransforms)) {
    for (size_t i = 0; i < n; ++i) {
      // version() starts from the stamp at the end of a Transform; fetch that
      // line ahead (only a hint: wrong guesses cost nothing but time).
      if (i + 16 < n) __builtin_prefetch(reinterpret_cast<const char*>(e[i + 16].transform) + sizeof(Transform) - 8);
      refresh(i);
    }
  } else {
    // The statics at or below each moved transform, down the watched branches.
    w.movedSlots.clear();
    // The list of moved transforms doubles as the stack and is used up by the walk. Branches with
    // nothing watched are skipped.
    std::vector<const Transform*>& stack = w.movedTransforms;
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      if (t->watched())
        for (auto& comp : t->gameObject().components())
          if (auto* c = ComponentCast<Collider>(comp.get());
              c && c->world_ == self && c->worldIndex_ >= 0 && static_cast<size_t>(c->worldIndex_) < n &&
              e[c->worldIndex_].collider == c)
            w.movedSlots.push_back(static_cast<size_t>(c->worldIndex_));
      for (const Transform* child : t->children())
        if (child->watchedAtOrBelow()) stack.push_back(child);
    }
    // A slot is found twice when both a parent and its child moved: 7, 2, 7 becomes 2, 7. Sorting
    // also makes the order the same as in a full scan.
    std::sort(w.movedSlots.begin(), w.movedSlots.end());
    w.movedSlots.erase(std::unique(w.movedSlots.begin(), w.movedSlots.end()), w.movedSlots.end());
    for (size_t i : w.movedSlots) refresh(i);
  }
  // Left until the walk is over, because ColliderChanged removes and appends entries in statics,
  // which would upset e, n and the collected slots.
  for (Collider* c : w.reconsider) self->ColliderChanged(c);
}

}  // namespace updraft
