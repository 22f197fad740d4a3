#include <gtest/gtest.h>

#include <functional>

#include "Probe.h"
#include "engine/core/Log.h"

namespace updraft::test {
namespace {

::testing::AssertionResult Near(Vec3 a, Vec3 b) {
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
  EXPECT_TRUE(Near(b->transform().position(), Vec3(12, 0, 0)));
  EXPECT_TRUE(Near(b->transform().forward(), Vec3(1, 0, 0)));
  EXPECT_TRUE(Near(b->transform().InverseTransformPoint(Vec3(12, 0, 0)), Vec3(0)));
  b->transform().SetPosition(Vec3(10, 4, 0));
  EXPECT_TRUE(Near(b->transform().localPosition(), Vec3(0, 2, 0)));
}

// The inverse is kept between reads: each change of the transform or of a
// parent must give a fresh one, the same to the bit as inverting afresh.
TEST_F(TransformTest, InverseFollowsEveryMoveOfTheTransformAndItsParents) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  Transform& t = b->transform();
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
    const Mat4 before = t.worldToLocalMatrix();
    m.move();
    const Mat4 fresh = glm::inverse(t.localToWorldMatrix());
    EXPECT_TRUE(t.worldToLocalMatrix() == fresh) << "a stale inverse";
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
  ASSERT_TRUE(c->transform().SetParent(&a->transform(), false));
  EXPECT_TRUE(Near(c->transform().localPosition(), Vec3(1, 1, 1)));
  EXPECT_TRUE(Near(c->transform().position(), Vec3(6, 1, -1)));
  // Never under itself or its own descendants.
  EXPECT_FALSE(a->transform().SetParent(&b->transform()));
  EXPECT_FALSE(a->transform().SetParent(&a->transform()));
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
  EXPECT_EQ(a->transform().version(), va);
}

TEST_F(TransformTest, FindBySiblingNameAndPath) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("Glider", &a->transform());
  GameObject* c = scene.CreateObject("Jet", &b->transform());
  EXPECT_EQ(a->transform().Find("Glider"), &b->transform());
  EXPECT_EQ(a->transform().Find("Glider/Jet"), &c->transform());
  EXPECT_EQ(a->transform().Find("Jet"), nullptr);
  EXPECT_EQ(a->transform().Find("Glider/None"), nullptr);
  c->transform().SetSiblingIndex(0);
  GameObject* d = scene.CreateObject("Crown", &a->transform());
  d->transform().SetSiblingIndex(0);
  EXPECT_EQ(a->transform().GetChild(0), &d->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
}

TEST_F(TransformTest, ComponentLookupsUpAndDownTheTree) {
  GameObject* a = scene.CreateObject("a");
  GameObject* b = scene.CreateObject("b", &a->transform());
  GameObject* c = scene.CreateObject("c", &b->transform());
  Probe* pa = AddProbe(a, "A");
  Probe* pc = AddProbe(c, "C");
  EXPECT_EQ(c->GetComponentInParent<Probe>(), pc);
  EXPECT_EQ(b->GetComponentInParent<Probe>(), pa);
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(), (std::vector<Probe*>{pa, pc}));
  c->SetActive(false);
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(), std::vector<Probe*>{pa});
  EXPECT_EQ(a->GetComponentsInChildren<Probe>(true).size(), 2u);
}

TEST_F(TransformTest, InstantiateWithoutAnActiveSceneIsLogged) {
  Scene::SetActive(nullptr);
  GameObject* a = scene.CreateObject("a");
  LogCapture log;
  EXPECT_EQ(Instantiate(*a), nullptr);
  EXPECT_TRUE(log.ContainsError("no active scene"));
  EXPECT_NE(Instantiate(*a, &a->transform()), nullptr);
}

}  // namespace
}  // namespace updraft::test
