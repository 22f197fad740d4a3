// The destruction rule: Destroy marks at once; a marked object stays readable
// (Refs non-empty, fields intact) until the end of the tick; from then on
// every Ref to it reads empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Probe.h"

namespace updraft::test {
namespace {

class Destruction : public EngineTest {
 protected:
  Scene scene;
};

TEST_F(Destruction, MarkedObjectIsReadableUntilTheEndOfTheTick) {
  GameObject* go = scene.CreateObject("racer");
  Probe* p = AddProbe(go, "A");
  Ref<GameObject> refObject(go);
  Ref<Probe> refProbe(p);
  Ref<Transform> refTransform(&go->transform());
  scene.Destroy(go);

  EXPECT_TRUE(go->IsDestroyed());
  EXPECT_TRUE(p->IsDestroyed());
  EXPECT_TRUE(go->transform().IsDestroyed());
  ASSERT_TRUE(refObject);
  ASSERT_TRUE(refProbe);
  EXPECT_TRUE(refTransform);
  EXPECT_EQ(refObject->name, "racer");
  EXPECT_EQ(refProbe->label, "A");

  Tick(scene);
  EXPECT_FALSE(refObject);
  EXPECT_FALSE(refProbe);
  EXPECT_FALSE(refTransform);
  EXPECT_EQ(refObject.get(), nullptr);
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(Destruction, LookupsSkipMarkedObjectsAtOnce) {
  GameObject* go = scene.CreateObject("racer");
  AddProbe(go, "A");
  scene.Destroy(go);
  EXPECT_EQ(scene.Find("racer"), nullptr);
  EXPECT_EQ(scene.FindObjectOfType<Probe>(), nullptr);
  EXPECT_TRUE(scene.Roots().empty());
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
}

TEST_F(Destruction, DestroyedFromUpdateReadsUntilTheSweep) {
  GameObject* victim = scene.CreateObject("victim");
  AddProbe(victim, "V");
  Probe* a = AddProbe(scene.CreateObject("a"), "A");
  Ref<GameObject> ref(victim);
  std::vector<std::string> seen;
  Take();
  a->onUpdate = [&](Probe&) { scene.Destroy(ref.get()); };
  a->onLateUpdate = [&](Probe&) { seen.push_back(ref ? (ref->IsDestroyed() ? "marked" : "live") : "empty"); };
  Tick(scene);
  Tick(scene);
  EXPECT_EQ(seen, (Seq{"marked", "empty"}));
  EXPECT_EQ(Take(), (Seq{"Start V", "Start A", "Update V", "Update A", "LateUpdate A", "OnDisable V", "OnDestroy V",
                         "Update A", "LateUpdate A"}));
}

TEST_F(Destruction, DestroyingTwiceRemovesOnce) {
  GameObject* go = scene.CreateObject("a");
  Probe* p = AddProbe(go, "A");
  Take();
  scene.Destroy(go);
  scene.Destroy(go);
  scene.Destroy(p);
  Tick(scene);
  EXPECT_EQ(Take(), (Seq{"OnDisable A", "OnDestroy A"}));
}

struct ParentChildCase {
  const char* name;
  bool childFirst;
};

class ParentAndChild : public Destruction, public ::testing::WithParamInterface<ParentChildCase> {};

TEST_P(ParentAndChild, InOneFrameEachGoesOnce) {
  GameObject* parent = scene.CreateObject("p");
  AddProbe(parent, "P");
  GameObject* child = scene.CreateObject("c", &parent->transform());
  AddProbe(child, "C");
  Ref<GameObject> refParent(parent), refChild(child);
  Take();
  if (GetParam().childFirst) scene.Destroy(child);
  scene.Destroy(parent);
  if (!GetParam().childFirst) scene.Destroy(child);
  Tick(scene);
  EXPECT_EQ(Take(), (Seq{"OnDisable P", "OnDisable C", "OnDestroy P", "OnDestroy C"}));
  EXPECT_FALSE(refParent);
  EXPECT_FALSE(refChild);
  EXPECT_EQ(scene.objectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, ParentAndChild,
                         ::testing::Values(ParentChildCase{"ChildFirst", true}, ParentChildCase{"ParentFirst", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Destruction, DestroyingAChildKeepsTheParent) {
  GameObject* parent = scene.CreateObject("p");
  GameObject* child = scene.CreateObject("c", &parent->transform());
  scene.Destroy(child);
  EXPECT_EQ(parent->transform().childCount(), 1);  // still there until the sweep
  Tick(scene);
  EXPECT_EQ(parent->transform().childCount(), 0);
  EXPECT_FALSE(parent->IsDestroyed());
}

// A holder emptied of most of its children in one frame (a level rebuilt)
// keeps the rest in their order; children of removed children go with them.
TEST_F(Destruction, ManyChildrenAtOnceLeaveTheRestInOrder) {
  GameObject* holder = scene.CreateObject("holder");
  std::vector<Ref<GameObject>> kept, gone;
  for (int i = 0; i < 40; ++i) {
    GameObject* c = scene.CreateObject("c" + std::to_string(i), &holder->transform());
    scene.CreateObject("grandchild", &c->transform());
    (i % 7 == 3 ? kept : gone).emplace_back(c);
  }
  for (auto& c : gone) scene.Destroy(c.get());
  scene.Destroy(&gone[5]->transform().GetChild(0)->gameObject());  // also inside a removed tree
  Tick(scene);
  ASSERT_EQ(holder->transform().childCount(), static_cast<int>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_TRUE(kept[i]);
    EXPECT_EQ(&holder->transform().GetChild(static_cast<int>(i))->gameObject(), kept[i].get());
    EXPECT_EQ(kept[i]->transform().childCount(), 1);
  }
  for (auto& c : gone) EXPECT_FALSE(c);
  EXPECT_EQ(scene.objectCount(), 1u + 2u * kept.size());
  Tick(scene);
}

// Counts its instances' destructors.
class Counted : public Component {
  UPDRAFT_COMPONENT(Counted)

 public:
  static int& Freed() {
    static int n = 0;
    return n;
  }
  ~Counted() override { ++Freed(); }
};

// Thousands removed at once read empty through every Ref at the end of that
// tick; their memory goes back over the next ticks, and with the scene.
TEST_F(Destruction, RemovedObjectsReadEmptyAtOnceAndAreFreedOverTheNextTicks) {
  Counted::Freed() = 0;
  GameObject* holder = scene.CreateObject("holder");
  std::vector<Ref<Counted>> refs;
  for (int i = 0; i < 1000; ++i) refs.emplace_back(scene.CreateObject("c", &holder->transform())->AddComponent<Counted>());
  scene.DestroyChildren(holder);
  Tick(scene);
  for (auto& r : refs) EXPECT_FALSE(r);
  EXPECT_EQ(scene.objectCount(), 1u);
  EXPECT_LT(Counted::Freed(), 1000);
  for (int i = 0; i < 4; ++i) Tick(scene);
  EXPECT_EQ(Counted::Freed(), 1000);
  {
    Scene other;
    auto* left = other.CreateObject("left")->AddComponent<Counted>();
    other.Destroy(&left->gameObject());
  }
  EXPECT_EQ(Counted::Freed(), 1001) << "the scene frees what it still holds";
}

// The tick that removes objects frees none of them (it may be a level's
// teardown and the next level's build at once); from the next tick on a few
// hundred go a tick.
TEST_F(Destruction, RemovedObjectsAreFreedFromTheNextTickOnAFewHundredATick) {
  Counted::Freed() = 0;
  GameObject* holder = scene.CreateObject("holder");
  for (int i = 0; i < 600; ++i) scene.CreateObject("c", &holder->transform())->AddComponent<Counted>();
  scene.DestroyChildren(holder);
  std::vector<int> freed;
  for (int i = 0; i < 5; ++i) {
    Tick(scene);
    freed.push_back(Counted::Freed());
  }
  EXPECT_EQ(freed, (std::vector<int>{0, 256, 512, 600, 600}));
}

TEST_F(Destruction, ChildAddedUnderAMarkedParentGoesWithIt) {
  GameObject* parent = scene.CreateObject("p");
  scene.Destroy(parent);
  GameObject* late = scene.CreateObject("late", &parent->transform());
  AddProbe(late, "L");
  Ref<GameObject> ref(late);
  Tick(scene);
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.objectCount(), 0u);
  Tick(scene);  // nothing dangles in the frame lists
}

TEST_F(Destruction, MarkedChildMovedOutOfItsTreeIsStillRemoved) {
  GameObject* parent = scene.CreateObject("p");
  GameObject* child = scene.CreateObject("c", &parent->transform());
  AddProbe(child, "C");
  Take();
  scene.Destroy(parent);
  child->transform().SetParent(nullptr);
  Tick(scene);
  EXPECT_EQ(Take(), (Seq{"OnDisable C", "OnDestroy C"}));
  EXPECT_EQ(scene.objectCount(), 0u);
  Tick(scene);
}

TEST_F(Destruction, DestroyingAComponentLeavesItsObject) {
  GameObject* go = scene.CreateObject("a");
  Probe* p = AddProbe(go, "A");
  Ref<Probe> ref(p);
  scene.Destroy(p);
  EXPECT_TRUE(ref);
  Tick(scene);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(go->components().empty());
  EXPECT_EQ(scene.objectCount(), 1u);
}

// Remembers the order its instances are freed in.
class Numbered : public Component {
  UPDRAFT_COMPONENT(Numbered)

 public:
  int id = -1;
  static std::vector<int>& Freed() {
    static std::vector<int> order;
    return order;
  }
  ~Numbered() override { Freed().push_back(id); }
};

// A long run of small removals among many objects (coins taken one by one in
// a built level), with marked objects moved out from under their roots, new
// objects, moves between parents and now and then a big removal: after every
// tick exactly the marked objects and those under them are gone, the rest
// are found in creation order, and each tick's removals are freed in
// creation order too.
TEST_F(Destruction, SmallAndLargeRemovalsKeepCreationOrder) {
  Numbered::Freed().clear();
  std::mt19937 rng(7);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<Ref<GameObject>> made;  // creation order
  int nextId = 0;
  auto make = [&](Transform* parent) {
    GameObject* go = scene.CreateObject("o", parent);
    go->AddComponent<Numbered>()->id = nextId++;
    made.emplace_back(go);
  };
  auto live = [&] {
    std::vector<GameObject*> out;
    for (auto& r : made)
      if (r && !r->IsDestroyed()) out.push_back(r.get());
    return out;
  };
  for (int i = 0; i < 300; ++i) make(i % 3 == 0 || made.empty() ? nullptr : &made[pick(made.size())]->transform());
  std::vector<int> expectedFreed;
  for (int tick = 0; tick < 400; ++tick) {
    std::vector<GameObject*> alive = live();
    const int destroys = tick % 97 == 50 ? static_cast<int>(alive.size() / 3) : static_cast<int>(pick(4));
    for (int i = 0; i < destroys && !alive.empty(); ++i) scene.Destroy(alive[pick(alive.size())]);
    for (int i = 0, n = static_cast<int>(pick(3)) + (live().size() < 200 ? 3 : 0); i < n; ++i) {
      alive = live();
      make(alive.empty() || pick(3) == 0 ? nullptr : &alive[pick(alive.size())]->transform());
    }
    // Marked objects moved somewhere else (out of their marked tree, or into
    // a live one), and live ones moved about.
    for (int i = 0; i < 3; ++i) {
      std::vector<GameObject*> any;
      for (auto& r : made)
        if (r) any.push_back(r.get());
      if (any.empty()) break;
      GameObject* mover = any[pick(any.size())];
      alive = live();
      GameObject* to = pick(4) == 0 || alive.empty() ? nullptr : alive[pick(alive.size())];
      mover->transform().SetParent(to ? &to->transform() : nullptr);
    }
    // What goes: every object that is marked or hangs under a marked one.
    std::vector<int> going;
    std::vector<GameObject*> staying;
    for (size_t i = 0; i < made.size(); ++i) {
      GameObject* go = made[i].get();
      if (!go) continue;
      bool gone = false;
      for (Transform* t = &go->transform(); t && !gone; t = t->parent()) gone = t->gameObject().IsDestroyed();
      if (gone) going.push_back(static_cast<int>(i));  // the id it was made with
      else staying.push_back(go);
    }
    expectedFreed.insert(expectedFreed.end(), going.begin(), going.end());
    Tick(scene);
    std::vector<GameObject*> kept;
    for (auto& r : made)
      if (r) kept.push_back(r.get());
    ASSERT_EQ(kept, staying) << "tick " << tick;
    ASSERT_EQ(scene.objectCount(), staying.size());
    std::vector<GameObject*> found;
    for (Numbered* n : scene.FindObjectsOfType<Numbered>()) found.push_back(&n->gameObject());
    ASSERT_EQ(found, staying);
    std::vector<GameObject*> expectedRoots;
    for (GameObject* go : staying)
      if (!go->transform().parent()) expectedRoots.push_back(go);
    ASSERT_EQ(scene.Roots(), expectedRoots);
  }
  for (int i = 0; i < 8; ++i) Tick(scene);
  EXPECT_EQ(Numbered::Freed(), expectedFreed);
}

TEST_F(Destruction, AddingToAMarkedObjectNeverWakes) {
  GameObject* go = scene.CreateObject("a");
  scene.Destroy(go);
  AddProbe(go, "A");
  Tick(scene);
  EXPECT_EQ(Take(), Seq{});
}

}  // namespace
}  // namespace updraft::test
