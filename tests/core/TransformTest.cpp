/*
 * Checks the transform tree: world poses derived from local values, re-parenting, lookups, and the
 * bookkeeping that tells readers when something moved. A change to one transform affects
 * everything below it, so the tests move a parent and then read a child. Kept results, such as the
 * inverse matrix and the version, are read before and after each move, because a stale value only
 * shows if it was stored earlier. The longest test compares the engine with a separate model over
 * thousands of random steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "Probe.h"
#include "engine/core/Log.h"

namespace updraft::test {
namespace {

::testing::AssertionResult Near(Vec3 a, Vec3 b) {
  // Written so that a NaN fails: the comparison is false and the failure branch prints both
  // vectors.
  if (glm::distance(a, b) < 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

class TransformTest : public EngineTest {
 protected:
  Scene scene;
};

TEST_F(TransformTest, WorldPoseFollowsTheParents) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  a->transform().SetPosition(Vec3(10, 0, 0));
  a->transform().SetRotation(math::Euler(0, 90, 0));
  a->transform().SetLocalScale(Vec3(2));
  b->transform().SetLocalPosition(Vec3(0, 0, 1));
  // Scale acts first, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), the yaw of 90
  // turns it to (2, 0, 0), and the parent's position makes it (12, 0, 0).
  EXPECT_TRUE(Near(b->transform().position(), Vec3(12, 0, 0)));
  EXPECT_TRUE(Near(b->transform().forward(), Vec3(1, 0, 0)));
  EXPECT_TRUE(Near(b->transform().InverseTransformPoint(Vec3(12, 0, 0)), Vec3(0)));
  b->transform().SetPosition(Vec3(10, 4, 0));
  // Setting a world position runs the same chain backwards: the offset from the parent is (0, 4,
  // 0), the yaw leaves it alone, and dividing by the scale of 2 gives (0, 2, 0).
  EXPECT_TRUE(Near(b->transform().localPosition(), Vec3(0, 2, 0)));
}

// The inverse is kept between reads: each change of the transform or of a
// parent must give a fresh one, the same to the bit as inverting afresh.
TEST_F(TransformTest, InverseFollowsEveryMoveOfTheTransformAndItsParents) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  Transform& t = b->transform();
  // The moves add up, each one acting on the pose the previous ones left.
  const struct {
    const char* what;
    std::function<void()> move;
  } moves[] = {
      {"own position", [&] { t.SetLocalPosition(Vec3(1, 2, 3)); }},
      {"own rotation", [&] { t.SetLocalRotation(math::Euler(10, 20, 30)); }},
      {"own scale", [&] { t.SetLocalScale(Vec3(2, 1, 0.5f)); }},
      {"parent position", [&] { a->transform().SetPosition(Vec3(-4, 0, 7)); }},
      {"parent rotation", [&] { a->transform().SetRotation(math::Euler(0, 90, 0)); }},
      {"parent scale", [&] { a->transform().SetLocalScale(Vec3(3)); }},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    // This read matters beyond the comparison: it fills the kept inverse, so a move that fails to
    // discard it is caught below.
    const Mat4 before = t.worldToLocalMatrix();
    m.move();
    const Mat4 fresh = glm::inverse(t.localToWorldMatrix());
    EXPECT_TRUE(t.worldToLocalMatrix() == fresh) << "a stale inverse";
    // Guards the test itself: a move that changed nothing would let a stale inverse pass as fresh.
    EXPECT_FALSE(t.worldToLocalMatrix() == before);
    EXPECT_TRUE(Near(t.InverseTransformPoint(t.position()), Vec3(0)));
  }
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalValues) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b");
  GameObject* c = scene.CreateObject("c");
  a->transform().SetPosition(Vec3(5, 0, 0));
  a->transform().SetRotation(math::Euler(0, 90, 0));
  b->transform().SetPosition(Vec3(1, 1, 1));
  c->transform().SetPosition(Vec3(1, 1, 1));
  ASSERT_TRUE(b->transform().SetParent(&a->transform(), true));
  EXPECT_TRUE(Near(b->transform().position(), Vec3(1, 1, 1)));
  // The local values stay, so the object jumps in the world. The parent's yaw of 90 turns (1, 1,
  // 1) into (1, 1, -1), and its position adds 5 on x.
  ASSERT_TRUE(c->transform().SetParent(&a->transform(), false));
  EXPECT_TRUE(Near(c->transform().localPosition(), Vec3(1, 1, 1)));
  EXPECT_TRUE(Near(c->transform().position(), Vec3(6, 1, -1)));
  // Never under itself or its own descendants.
  EXPECT_FALSE(a->transform().SetParent(&b->transform()));
  EXPECT_FALSE(a->transform().SetParent(&a->transform()));
  // A refused call must leave the tree as it was, with a still a root and its two children in
  // place.
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(a->transform().childCount(), 2);
}

TEST_F(TransformTest, VersionChangesWithAnyMoveAboveOrHere) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  uint32_t vb = b->transform().version();
  a->transform().SetLocalPosition(Vec3(1, 0, 0));
  EXPECT_NE(b->transform().version(), vb);
  vb = b->transform().version();
  a->transform().SetLocalPosition(Vec3(2, 0, 0));  // a second move while still dirty
  EXPECT_NE(b->transform().version(), vb);
  uint32_t va = a->transform().version();
  b->transform().SetLocalScale(Vec3(3));
  // Changes travel down only: moving a child leaves the parent's version alone.
  EXPECT_EQ(a->transform().version(), va);
}

// A long run of moves, re-parentings and reads on a small tree, checked
// against world poses worked out from the local values alone and against a
// record of which transforms moved (here or above) since each was last read.
TEST_F(TransformTest, WorldPosesAndVersionsFollowEveryMoveReadOrNot) {
  constexpr int kNodes = 7;
  std::vector<GameObject*> nodes;
  // Builds a binary tree in which node i hangs under (i - 1) / 2: 1 and 2 under 0, 3 and 4 under
  // 1, 5 and 6 under 2. A parent always has the lower index, so it exists before its children.
  for (int i = 0; i < kNodes; ++i)
    nodes.push_back(scene.CreateObject("n" + std::to_string(i), i == 0 ? nullptr : &nodes[(i - 1) / 2]->transform()));
  // Works out a world matrix by walking up to the root, putting each parent's matrix on the left.
  // It reads only parents and local values, so an error in the kept world poses cannot leak into
  // the expected result.
  auto worldOf = [&](int i) {
    Mat4 m(1.0f);
    for (const Transform* t = &nodes[i]->transform(); t; t = t->parent())
      m = glm::translate(Mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
          glm::scale(Mat4(1.0f), t->localScale()) * m;
    return m;
  };
  // The tolerance grows with the value, as float error does: 0.001 around zero, about 0.1 around
  // 100.
  auto sameMatrix = [](const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (std::abs(a[c][r] - b[c][r]) > 1e-3f * (1.0f + std::abs(b[c][r])))
          return ::testing::AssertionFailure() << "column " << c << " row " << r << ": " << a[c][r] << " vs "
                                               << b[c][r];
    return ::testing::AssertionSuccess();
  };
  std::vector<uint32_t> seen(kNodes);
  std::vector<bool> moved(kNodes, false);
  for (int i = 0; i < kNodes; ++i) seen[i] = nodes[i]->transform().version();
  // Marks the moved node and everything under it. This relies on IsChildOf being true for the
  // transform itself, otherwise the node that moved would be missed.
  auto movedHereOrBelow = [&](int i) {
    for (int j = 0; j < kNodes; ++j)
      if (nodes[j]->transform().IsChildOf(&nodes[i]->transform())) moved[j] = true;
  };
  uint32_t rng = 12345;
  auto next = [&](uint32_t n) {
    rng = rng * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat after short periods in a generator of this kind, and
    // gives 0 to n - 1.
    return (rng >> 8) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    const int i = static_cast<int>(next(kNodes));
    Transform& t = nodes[i]->transform();
    // Four of the seven values change something and the other three fall to the read, so some
    // moves pile up unread and some reads follow each other with no move between.
    switch (next(7)) {
      case 6:
        // The factors run from 0.5 to 2 and are never zero, so keeping a world pose under a scaled
        // parent never has to divide by zero.
        t.SetLocalScale(Vec3(0.5f * float(1 + next(4)), 0.5f * float(1 + next(4)), 1.0f));
        movedHereOrBelow(i);
        break;
      case 0:
        // The same position may come up twice. The record still calls that a move, so the version
        // has to change even then.
        t.SetLocalPosition(Vec3(next(7), next(5), next(3)) - Vec3(3.0f));
        movedHereOrBelow(i);
        break;
      case 1:
        t.SetLocalRotation(math::Euler(float(next(360)), float(next(360)), 0.0f));
        movedHereOrBelow(i);
        break;
      case 2: {
        // One value more than there are nodes, and that extra one stands for no parent at all.
        const int p = static_cast<int>(next(kNodes + 1));
        Transform* parent = p == kNodes ? nullptr : &nodes[p]->transform();
        // The node is marked only if the parent really changes and the call succeeds. A refused
        // parent, such as a descendant, must leave the version as it was.
        if (parent != t.parent() && t.SetParent(parent, next(2) == 0)) movedHereOrBelow(i);
        break;
      }
      default: {  // a read: the pose and whether it moved since the last read
        SCOPED_TRACE("step " + std::to_string(step) + ", node " + std::to_string(i));
        const Mat4 expected = worldOf(i);
        EXPECT_TRUE(Near(t.position(), Vec3(expected[3])));
        EXPECT_TRUE(sameMatrix(t.localToWorldMatrix(), expected));
        const uint32_t v = t.version();
        // Checked in both directions: a missed change would leave readers with old data, and a
        // needless one would make them redo their work.
        if (moved[i]) EXPECT_NE(v, seen[i]);
        else EXPECT_EQ(v, seen[i]);
        // Only a read moves the reference point, so any number of moves between two reads counts
        // as one change.
        seen[i] = v;
        moved[i] = false;
        break;
      }
    }
  }
}

// Physics skips its scan of static colliders while watchedChangeCount()
// stands still, so every move of a watched transform or of one above it must
// move it, wherever the watched one has been re-parented to since.
TEST_F(TransformTest, WatchedCountMovesWithEveryMoveAboveAWatchedTransform) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  GameObject* c = scene.CreateObject("c", &b->transform());
  GameObject* d = scene.CreateObject("d");
  // Reports whether moving the object by one unit changes the shared count. It really moves the
  // object, and repeated calls keep pushing it along.
  auto counts = [](GameObject* go) {
    const uint64_t before = Transform::watchedChangeCount();
    go->transform().SetLocalPosition(go->transform().localPosition() + Vec3(1, 0, 0));
    return Transform::watchedChangeCount() != before;
  };
  struct Case {
    const char* when;
    std::vector<GameObject*> moving, still;
  };
  c->transform().Watch(true);
  // The root appears twice so that its second move is tested too, after earlier moves have already
  // affected everything below it.
  const Case watchedC{"c watched under b", {a, b, c, a}, {d}};
  for (GameObject* go : watchedC.moving) EXPECT_TRUE(counts(go)) << watchedC.when << ": " << go->name;
  for (GameObject* go : watchedC.still) EXPECT_FALSE(counts(go)) << watchedC.when << ": " << go->name;
  // The watch has to follow c to its new parent: from here on d counts, and the old chain through
  // b and a does not.
  ASSERT_TRUE(c->transform().SetParent(&d->transform()));
  for (GameObject* go : {d, c}) EXPECT_TRUE(counts(go)) << "c moved under d: " << go->name;
  for (GameObject* go : {a, b}) EXPECT_FALSE(counts(go)) << "c moved under d: " << go->name;
  // Two watches on one transform: it still counts after one of them ends.
  c->transform().Watch(true);
  c->transform().Watch(false);
  // Watches are counted, not switched: two were started and one has ended, so a move of the parent
  // d still has to register.
  EXPECT_TRUE(counts(d));
  c->transform().Watch(false);
  c->transform().Watch(false);  // one too many changes nothing
  for (GameObject* go : {a, b, c, d}) EXPECT_FALSE(counts(go)) << "nothing watched: " << go->name;
  b->transform().Watch(true);
  EXPECT_TRUE(counts(a));
  scene.Destroy(b);
  // Destroying only takes effect at the end of a frame, so a tick must pass before the watch can
  // be gone.
  scene.Tick(1.0f / 60.0f, false);
  EXPECT_FALSE(counts(a)) << "the watched child was removed";
}

TEST_F(TransformTest, FindBySiblingNameAndPath) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("Glider", &a->transform());
  GameObject* c = scene.CreateObject("Jet", &b->transform());
  EXPECT_EQ(a->transform().Find("Glider"), &b->transform());
  EXPECT_EQ(a->transform().Find("Glider/Jet"), &c->transform());
  // A plain name is matched against direct children only. Jet is a grandchild and needs the path
  // through Glider.
  EXPECT_EQ(a->transform().Find("Jet"), nullptr);
  EXPECT_EQ(a->transform().Find("Glider/None"), nullptr);
  c->transform().SetSiblingIndex(0);
  GameObject* d = scene.CreateObject("Crown", &a->transform());
  d->transform().SetSiblingIndex(0);
  EXPECT_EQ(a->transform().GetChild(0), &d->transform());
  // Moving Crown to the front pushes Glider from place 0 to 1.
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
}

TEST_F(TransformTest, ComponentLookupsUpAndDownTheTree) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  GameObject* c = scene.CreateObject("c", &b->transform());
  Probe* pa = AddProbe(a, "A");
  Probe* pc = AddProbe(c, "C");
  EXPECT_EQ(c->GetComponentInParent<Probe>(), pc);
  // The search begins at the object itself and then climbs: c finds its own component, while b has
  // none and gets the one on a.
  EXPECT_EQ(b->GetComponentInParent<Probe>(), pa);
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(), (std::vector<Probe*>{pa, pc}));
  c->SetActive(false);
  // Inactive objects are left out unless the call asks for them with true.
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(), std::vector<Probe*>{pa});
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(true).size(), 2u);
}

TEST_F(TransformTest, InstantiateWithoutAnActiveSceneIsLogged) {
  // Without a parent argument, Instantiate has only the active scene to put the copy in, so
  // clearing it forces the error path.
  Scene::SetActive(nullptr);
  GameObject* a = scene.CreateObject("a");
  LogCapture log;
  EXPECT_EQ(Instantiate(*a), nullptr);
  EXPECT_TRUE(log.ContainsError("no active scene"));
  // A parent already belongs to a scene, so this copy succeeds although none is active.
  EXPECT_NE(Instantiate(*a, &a->transform()), nullptr);
}

}  // namespace
}  // namespace updraft::test
