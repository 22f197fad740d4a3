// The physics world of one scene and its step, on Bullet. How the Bullet side
// is laid out, and which file holds which part of it, is in BulletBridge.h.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <LinearMath/btQuickprof.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletBridge.h"

namespace updraft {

using namespace physics_detail;

namespace {
// Leaves a rebuilt broadphase tree gathers bottom-up at its twigs.
constexpr int kTreeLeafGroup = 8;
// Fewest leaves put into or taken out of the resting tree since it was built
// that make it worth rebuilding.
constexpr int kRestingEditsBeforeRebuild = 16;

void NoProfileEnter(const char*) {}
void NoProfileLeave() {}

// The layer matrix applied to the children of compounds.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  Collider* ca = ColliderOfShape(a);
  Collider* cb = ColliderOfShape(b);
  if (!ca || !cb) return true;
  return LayersTouch(LayerMatrix(), ca->gameObject().layer, cb->gameObject().layer);
}
}  // namespace

namespace physics_detail {

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  const ObjectInfo info = InfoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (m_deferedcollide || info.collider || !info.body || LayersOf(info) != 0) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  MoveWithoutPairs(static_cast<btDbvtProxy*>(proxy), aabbMin, aabbMax);
}

// The stock move of a proxy in the trees (the same updates, the same stage
// bookkeeping), without the search for new pairs that follows it there.
void Broadphase::MoveWithoutPairs(btDbvtProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax) {
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool moved = false;
  if (proxy->stage == STAGECOUNT) {  // from the resting tree to the moving one
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    moved = true;
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (m_sets[0].update(proxy->leaf, aabb, velocity)) {
        ++m_updates_done;
        moved = true;
      }
    } else {  // jumped clear of its old box
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      moved = true;
    }
  }
  // Off its stage's list, onto the current stage's.
  btDbvtProxy*& from = m_stageRoots[proxy->stage];
  if (proxy->links[0]) proxy->links[0]->links[1] = proxy->links[1];
  else from = proxy->links[1];
  if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
  proxy->links[0] = nullptr;
  proxy->links[1] = to;
  if (to) to->links[0] = proxy;
  to = proxy;
  if (moved) m_needcleanup = true;
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // Leaves that left the resting tree since the last call (moved again or
  // removed), and the proxies of the stage that settles into it in this one.
  const int left = std::max(0, restingLeaves_ - m_sets[1].m_leaves);
  int settling = 0;
  for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) ++settling;
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  restingEdits_ += left + settling;
  restingLeaves_ = m_sets[1].m_leaves;
  if (restingEdits_ >= std::max(kRestingEditsBeforeRebuild, restingLeaves_ / 5)) {
    m_sets[1].optimizeTopDown(kTreeLeafGroup);
    restingEdits_ = 0;
  }
}

void SweptWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (o->getBroadphaseHandle() && (m_forceUpdateAllAabbs || o->isActive())) updateSingleAabb(o);
  }
}

void SweptWorld::predictUnconstraintMotion(btScalar dt) {
  if (!keptDamping) {
    btDiscreteDynamicsWorld::predictUnconstraintMotion(dt);
    return;
  }
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    static_cast<Body*>(body)->Damp(dt);  // every body of ours is one
    body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
  }
}

void SweptWorld::saveKinematicState(btScalar dt) {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
    if (body && body->getBroadphaseHandle() && body->getActivationState() != ISLAND_SLEEPING &&
        body->isKinematicObject())
      body->saveKinematicState(dt);
  }
}

void Broadphase::RebuildTrees(int leafGroup) {
  for (btDbvt& tree : m_sets) tree.optimizeTopDown(leafGroup);
  restingEdits_ = 0;
  restingLeaves_ = m_sets[1].m_leaves;
}

}  // namespace physics_detail

PhysicsWorld::Impl::Impl() {
  btSetCustomEnterProfileZoneFunc(&NoProfileEnter);
  btSetCustomLeaveProfileZoneFunc(&NoProfileLeave);
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Static trees are rebuilt only as objects move; no background reshaping.
  broadphase.m_fupdates = 0;
  // A moving proxy's box reaches ahead of it by twice its half size along
  // its motion, so racers leave their boxes (and search for new pairs) every
  // few steps instead of every step.
  broadphase.m_prediction = 2.0f;
  world.setForceUpdateAllAabbs(false);
  world.setGravity(ToBt(gravity));
  world.getDispatchInfo().m_useContinuous = true;
}

PhysicsWorld::Impl::~Impl() {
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

size_t PhysicsWorld::restingBodyCount() const {
  size_t n = 0;
  for (const Rigidbody* b : impl_->bodies) n += Impl::Resting(b);
  return n;
}

void PhysicsWorld::SetQuietSolving(bool on) {
  impl_->solver.quiet = on;
  impl_->world.keptDamping = on;
}

int64_t PhysicsWorld::quietSolvedSteps() const { return impl_->solver.quietSteps; }

void PhysicsWorld::SetSweepsAlongPairs(bool on) { impl_->world.sweepAlongPairs = on; }

void PhysicsWorld::SetCheckSweeps(bool on) { impl_->world.checkSweeps = on; }

void PhysicsWorld::SetScanAllStatics(bool on) { impl_->scanAllStatics = on; }

int64_t PhysicsWorld::sweepsChecked() const { return impl_->world.sweepsChecked; }

int64_t PhysicsWorld::sweepMismatches() const { return impl_->world.sweepMismatches; }

void PhysicsWorld::FixedStep(Scene&, float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  Step(dt);
}

// Joints whose bodies are both in the world are built; bodies are put in
// write-back order.
void PhysicsWorld::Impl::Sync(Impl& w, PhysicsWorld* self) {
  // After a batch of new colliders (a level being built), settle them into
  // the broadphase's tree of resting objects and rebuild its trees.
  if (w.treeGrowth >= std::max<size_t>(32, w.statics.size() / 10)) {
    for (int i = 0; i <= btDbvtBroadphase::STAGECOUNT; ++i) w.broadphase.collide(&w.dispatcher);
    // Split top-down all the way to small groups: the stock rebuild pairs up
    // the last 128 leaves of every branch bottom-up, which costs the cube of
    // their count and was most of a level build's frame.
    w.broadphase.RebuildTrees(kTreeLeafGroup);
    w.treeGrowth = 0;
  }
  if (w.bodiesUnsorted) {
    std::stable_sort(w.bodies.begin(), w.bodies.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    for (size_t i = 0; i < w.bodies.size(); ++i) w.bodies[i]->worldIndex_ = static_cast<int>(i);
    w.bodiesUnsorted = false;
  }
  if (w.jointsPending) BuildPendingJoints(w, self);
  if (w.restCheck) SettleResting(w);
}

void PhysicsWorld::Step(float dt) {
  Impl& w = *impl_;
  Impl::Sync(w, this);
  Impl::RefreshStatics(w, this);
  Impl::Sync(w, this);

  // Kinematic bodies follow their transforms; dynamic ones moved by hand jump.
  for (Rigidbody* b : w.bodies) {
    btRigidBody* rb = b->btBody_;
    if (Impl::Resting(b)) {
      b->preStepVelocity_ = Vec3(0.0f);
      continue;
    }
    const Transform& t = b->transform();
    if (t.version() != b->syncedVersion_) {
      b->syncedVersion_ = t.version();
      btTransform pose = Pose(t.position(), t.rotation());
      rb->setWorldTransform(pose);
      if (!b->isKinematic()) {
        rb->setInterpolationWorldTransform(pose);
        rb->activate(true);
      }
      // No bounds here: the body is active (kinematic ones always are), so
      // the step below refits them before it looks for pairs.
      Impl::PlaceBodyTriggers(w, b);
    }
    b->preStepVelocity_ = ToVec(rb->getLinearVelocity());
  }

  w.world.stepSimulation(dt, 0, dt);
  ++stepCount_;

  // Poses back to the transforms, parents first.
  for (Rigidbody* b : w.bodies) {
    btRigidBody* rb = b->btBody_;
    if (b->isKinematic()) {
      if (!Impl::Resting(b)) b->preStepVelocity_ = ToVec(rb->getLinearVelocity());
      continue;
    }
    if (!rb->isActive() && b->syncedVersion_ == b->transform().version()) continue;
    const btTransform& pose = rb->getWorldTransform();
    Transform& t = b->transform();
    t.SetPositionAndRotation(ToVec(pose.getOrigin()), ToQuat(pose.getRotation()));
    b->syncedVersion_ = t.version();
    Impl::PlaceBodyTriggers(w, b);
  }

  // Contacts that began in this step: collect first, then call.
  std::vector<ContactEvent> events;
  Impl::CollectContacts(w, events);
  Impl::DeliverContacts(this, events);

  if (recordDebugShapes_) RecordDebugShapes();
}

}  // namespace updraft
