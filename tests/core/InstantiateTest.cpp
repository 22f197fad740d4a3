// Instantiate: deep copy of a template tree; references inside the template
// point at the copies, references outside it are kept.
#include <gtest/gtest.h>

#include "Probe.h"
#include "engine/core/Log.h"

namespace updraft::test {
namespace {

// Builds a three-level template in one scene, copies it into another with Instantiate, and
// compares the copy with its source. SetUp wires the template so that references run down the
// tree, back up it, out to a live object and nowhere, and the tests read those same fields from
// the copy. Each test starts with three objects in the store and one, "outside", in the target
// scene. Some tests copy a live copy instead, to cover sources that are being changed or
// destroyed.
class InstantiateTest : public EngineTest {
 protected:
  Scene store;
  Scene scene;
  GameObject* outside = nullptr;
  // root (Linker, Probe) -> mid (Linker) -> leaf (Probe)
  GameObject *root = nullptr, *mid = nullptr, *leaf = nullptr;

  void SetUp() override {
    EngineTest::SetUp();
    store.isTemplateStore = true;
    Scene::SetActive(&scene);
    outside = scene.CreateObject("outside");
    root = store.CreateObject("root");
    root->tag = "Player";
    root->layer = 3;
    mid = store.CreateObject("mid", &root->transform());
    leaf = store.CreateObject("leaf", &mid->transform());
    mid->transform().SetLocalPosition(Vec3(1, 2, 3));
    leaf->transform().SetLocalScale(Vec3(2));
    leaf->SetActive(false);

    auto* rl = root->AddComponent<Linker>();
    NextLabel() = "R";
    root->AddComponent<Probe>();
    auto* ml = mid->AddComponent<Linker>();
    NextLabel() = "L";
    leaf->AddComponent<Probe>();
    NextLabel() = "?";

    // These point from the root to parts deeper in the tree, while ml->peer below points back up,
    // so the two Linkers form a cycle. No single parent-first or child-first pass could set them
    // all while creating objects: each needs a copy that may not exist yet.
    rl->target = Ref<GameObject>(leaf);
    rl->place = Ref<Transform>(&mid->transform());
    rl->peer = Ref<Linker>(ml);
    rl->probe = Ref<Probe>(leaf->GetComponent<Probe>());
    // One list holds the three kinds of reference: inside the template, outside it, and empty. A
    // copy has to change the first, keep the second and leave the third empty, with the order
    // unchanged.
    rl->list = {Ref<GameObject>(root), Ref<GameObject>(outside), Ref<GameObject>()};
    rl->count = 7;
    ml->target = Ref<GameObject>(outside);
    ml->peer = Ref<Linker>(rl);
  }
};

TEST_F(InstantiateTest, CopiesTheTreeWithItsValues) {
  GameObject* copy = scene.Instantiate(*root);
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->name, "root");
  EXPECT_EQ(copy->tag, "Player");
  EXPECT_EQ(copy->layer, 3);
  ASSERT_EQ(copy->transform().childCount(), 1);
  Transform* m = copy->transform().GetChild(0);
  ASSERT_EQ(m->childCount(), 1);
  Transform* l = m->GetChild(0);
  EXPECT_EQ(m->gameObject().name, "mid");
  EXPECT_EQ(l->gameObject().name, "leaf");
  EXPECT_EQ(m->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(l->localScale(), Vec3(2));
  EXPECT_FALSE(l->gameObject().activeSelf());
  EXPECT_EQ(&copy->scene(), &scene);
  EXPECT_EQ(store.objectCount(), 3u);
  // Four is "outside" plus the three copies; the store's count stays at three because copies
  // belong to the scene that Instantiate is called on.
  EXPECT_EQ(scene.objectCount(), 4u);
}

TEST_F(InstantiateTest, InsideReferencesPointAtTheCopiesOutsideOnesAreKept) {
  GameObject* copy = scene.Instantiate(*root);
  GameObject* m = &copy->transform().GetChild(0)->gameObject();
  GameObject* l = &m->transform().GetChild(0)->gameObject();
  auto* rl = copy->GetComponent<Linker>();
  auto* ml = m->GetComponent<Linker>();
  ASSERT_NE(rl, nullptr);
  ASSERT_NE(ml, nullptr);

  EXPECT_EQ(rl->target.get(), l);
  EXPECT_EQ(rl->place.get(), &m->transform());
  EXPECT_EQ(rl->peer.get(), ml);
  EXPECT_EQ(rl->probe.get(), l->GetComponent<Probe>());
  ASSERT_EQ(rl->list.size(), 3u);
  EXPECT_EQ(rl->list[0].get(), copy);
  EXPECT_EQ(rl->list[1].get(), outside);
  EXPECT_FALSE(rl->list[2]);
  EXPECT_EQ(rl->count, 7);
  EXPECT_EQ(ml->target.get(), outside);
  EXPECT_EQ(ml->peer.get(), rl);
  // The template itself is untouched.
  EXPECT_EQ(root->GetComponent<Linker>()->target.get(), leaf);
}

TEST_F(InstantiateTest, PositionAndParentAreApplied) {
  GameObject* holder = scene.CreateObject("holder");
  holder->transform().SetPosition(Vec3(10, 0, 0));
  // The position is in world space even when a parent is given. With the holder at (10, 0, 0),
  // world (10, 5, 0) becomes local (0, 5, 0); taken as local, it would end up at (20, 5, 0).
  GameObject* copy = scene.Instantiate(*root, Vec3(10, 5, 0), math::Euler(0, 90, 0), &holder->transform());
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  EXPECT_NEAR(glm::distance(copy->transform().position(), Vec3(10, 5, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(copy->transform().localPosition().y, 5.0f, 1e-5f);
  EXPECT_NEAR(math::Angle(copy->transform().rotation(), math::Euler(0, 90, 0)), 0.0f, 0.01f);
}

TEST_F(InstantiateTest, CopyingAnObjectUnderItsOwnChildCopiesTheOriginalTreeOnly) {
  GameObject* live = scene.Instantiate(*root);
  Transform* liveMid = live->transform().GetChild(0);
  // The new parent lies inside the tree being copied. A copy that was attached first and then
  // walked the live child list would meet itself under mid.
  GameObject* copy = scene.Instantiate(*live, liveMid);
  EXPECT_EQ(copy->transform().parent(), liveMid);
  // mid now holds leaf and the copy; the copy holds one mid with one leaf.
  EXPECT_EQ(liveMid->childCount(), 2);
  ASSERT_EQ(copy->transform().childCount(), 1);
  EXPECT_EQ(copy->transform().GetChild(0)->childCount(), 1);
}

TEST_F(InstantiateTest, MarkedPartsOfTheTemplateAreLeftOut) {
  GameObject* live = scene.Instantiate(*root);
  // Destroy only marks the object until the end of a tick, and no tick runs here, so mid is still
  // in the child list when the copy is made and has to be skipped by its mark.
  scene.Destroy(&live->transform().GetChild(0)->gameObject());
  GameObject* copy = scene.Instantiate(*live);
  EXPECT_EQ(copy->transform().childCount(), 0);
  // The copy's reference into the left-out part keeps pointing at it.
  EXPECT_TRUE(copy->GetComponent<Linker>()->target);
}

// Copies made one after another, of templates with different values and
// list lengths, each take their own template's values and nothing else.
TEST_F(InstantiateTest, CopiesInARowEachTakeOnlyTheirOwnTemplatesValues) {
  GameObject* other = store.CreateObject("other");
  auto* ol = other->AddComponent<Linker>();
  ol->count = 2;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The two originals alternate, so a value left over from the copy before would show: root has
    // count 7, three list entries and a target, while other has count 2 and is given neither list
    // entries nor a target.
    for (GameObject* original : {root, other}) {
      GameObject* copy = scene.Instantiate(*original);
      auto* l = copy->GetComponent<Linker>();
      ASSERT_NE(l, nullptr);
      const auto* from = original->GetComponent<Linker>();
      EXPECT_EQ(l->count, from->count);
      EXPECT_EQ(l->list.size(), from->list.size());
      EXPECT_EQ(static_cast<bool>(l->target), static_cast<bool>(from->target));
    }
  }
}

// Nothing here registers this type. AddComponent still accepts it, but Instantiate cannot copy it.
class Unregistered : public Component {
  UPDRAFT_COMPONENT(Unregistered)
};

TEST_F(InstantiateTest, UnregisteredComponentIsLoggedAndLeftOut) {
  root->AddComponent<Unregistered>();
  // The capture has to exist before Instantiate runs, since the error is logged during the copy.
  // The checks below also show that one component left out does not stop the others from being
  // copied.
  LogCapture log;
  GameObject* copy = scene.Instantiate(*root);
  EXPECT_TRUE(log.ContainsError("Unregistered"));
  EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
  EXPECT_NE(copy->GetComponent<Linker>(), nullptr);
}

}  // namespace
}  // namespace updraft::test
