// Contacts: the pairs that began touching in a step are collected first, in
// a fixed order, then their calls are made (the order is in PhysicsWorld.h).
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletBridge.h"

namespace updraft {

using namespace physics_detail;

namespace {
// A contact point closer than this starts a touch; a touching pair stays
// touching while Bullet keeps any point (up to its breaking threshold).
constexpr float kEnterDistance = 0.005f;
}  // namespace

// The pairs that began touching in this step, in call order; the pairs
// touching now become the world's touching set.
void PhysicsWorld::Impl::CollectContacts(Impl& w, std::vector<ContactEvent>& events) {
  w.touches.clear();
  // Finds the collider behind one side of a contact. An object is either a collider's own, which
  // points to it directly, or a body's, where the child index picks the collider from the
  // compound. Other objects give null and their points are skipped.
  auto colliderOf = [](const btCollisionObject* o, int index) -> Collider* {
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<Rigidbody*>(o->getUserPointer());
    const btCompoundShape* compound = b->btCompound_;
    if (!compound || compound->getNumChildShapes() == 0) return nullptr;
    // An index that names no child falls back to the first: with three children, both -1 and 5
    // become 0.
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
      // Two limits keep a pair from flickering: at 0.008 apart a new pair is ignored, but one that
      // touched in the last step still counts. The search needs w.touching sorted.
      if (pt.getDistance() >= kEnterDistance && !std::binary_search(w.touching.begin(), w.touching.end(), key))
        continue;
      w.touches.push_back(Touch{key, c0, c1, m, p});
    }
  }
  // Brings the points of a pair together even when they come from several manifolds. Being stable,
  // it keeps them in the order they were collected.
  std::stable_sort(w.touches.begin(), w.touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
  w.nowTouching.clear();
  // Equal keys are neighbours after the sort, so comparing with the last one is enough to keep the
  // set sorted and free of duplicates, as the binary searches of the next step require.
  for (const Touch& t : w.touches)
    if (w.nowTouching.empty() || !(w.nowTouching.back() == t.key)) w.nowTouching.push_back(t.key);

  for (size_t i = 0; i < w.touches.size();) {
    size_t end = i;
    while (end < w.touches.size() && w.touches[end].key == w.touches[i].key) ++end;
    const Touch& first = w.touches[i];
    // w.touching still holds the previous step's pairs here, so only pairs missing from it make an
    // event.
    if (!std::binary_search(w.touching.begin(), w.touching.end(), first.key)) {
      ContactEvent ev;
      // The collider created first becomes side A, whichever way round Bullet holds the pair.
      bool swap = first.c0->creationIndex() > first.c1->creationIndex();
      ev.a = swap ? first.c1 : first.c0;
      ev.b = swap ? first.c0 : first.c1;
      ev.bodyA = ev.a->attachedRigidbody();
      ev.bodyB = ev.b->attachedRigidbody();
      ev.trigger = ev.a->isTrigger() || ev.b->isTrigger();
      // A trigger event carries no collision details, because OnTriggerEnter receives only the
      // other collider.
      if (!ev.trigger) {
        // Uses the velocity saved before the step, as the solver has already changed the current
        // one. A collider without a body counts as still.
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
        // Each side gets the other's velocity relative to its own: if A moves at 3 along x towards
        // a still B, A is given -3 and B is given 3.
        describe(ev.forA, ev.a, ev.b, ev.bodyB, vb - va);
        describe(ev.forB, ev.b, ev.a, ev.bodyA, va - vb);
        for (size_t k = i; k < end; ++k) {
          const Touch& t = w.touches[k];
          const btManifoldPoint& pt = t.manifold->getContactPoint(t.point);
          // Bullet keeps a point on each surface; the reported one lies halfway between them.
          Vec3 point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
          Vec3 normalOnB = ToVec(pt.m_normalWorldOnB);  // from body 1 towards body 0
          // Worked out for each point, since manifolds of the same pair may hold the two colliders
          // either way round. Each side's normal then points towards that side.
          bool aIs0 = t.c0 == ev.a;
          Vec3 towardsA = aIs0 ? normalOnB : -normalOnB;
          ev.forA.contacts.push_back(ContactPoint{point, towardsA});
          ev.forB.contacts.push_back(ContactPoint{point, -towardsA});
        }
      }
      events.push_back(std::move(ev));
    }
    i = end;
  }
  // Must follow the loop above, which compares against the old set. The old storage is cleared and
  // reused in the next step.
  w.touching.swap(w.nowTouching);
}

// Calls each pair's sides, checking before every call that the pair and the
// receiver are still live.
void PhysicsWorld::Impl::DeliverContacts(const PhysicsWorld* owner, std::vector<ContactEvent>& events) {
  if (events.empty()) return;
  // A collider counts only while it is in this world, enabled, and neither it nor its object is
  // destroyed.
  auto live = [owner](const Collider* c) {
    return c->world_ == owner && c->isActiveAndEnabled() && !c->IsDestroyed() && !c->gameObject().IsDestroyed();
  };
  // The list is filled before any call is made, so a handler that adds components does not disturb
  // the loop over them.
  std::vector<Component*> receivers;
  auto gather = [&receivers](GameObject& go) {
    if (go.IsDestroyed() || !go.activeInHierarchy()) return;
    for (auto& comp : go.components()) receivers.push_back(comp.get());
  };
  auto sideReceivers = [&](Collider* c, Rigidbody* body) {
    receivers.clear();
    gather(c->gameObject());
    // A collider on a child object also reports to its body's object. When both are the same
    // object it is gathered once, or its components would be called twice.
    if (body && &body->gameObject() != &c->gameObject()) gather(body->gameObject());
  };
  for (ContactEvent& ev : events) {
    for (int side = 0; side < 2; ++side) {
      if (!live(ev.a) || !live(ev.b)) break;
      Collider* self = side == 0 ? ev.a : ev.b;
      Collider* other = side == 0 ? ev.b : ev.a;
      sideReceivers(self, side == 0 ? ev.bodyA : ev.bodyB);
      for (Component* r : receivers) {
        // Checked again before each receiver, because the previous handler may have disabled or
        // destroyed either collider. That ends the calls for this side, and the check above then
        // ends the pair.
        if (!live(ev.a) || !live(ev.b)) break;
        // A handler may also have switched off a later receiver; only that one is skipped.
        if (!r->isActiveAndEnabled() || r->IsDestroyed()) continue;
        if (ev.trigger)
          r->OnTriggerEnter(*other);
        else
          r->OnCollisionEnter(side == 0 ? ev.forA : ev.forB);
      }
    }
  }
}

}  // namespace updraft
