#include <gtest/gtest.h>

#include "engine/anim/Anim.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace updraft {
namespace {

// Moves its object in LateUpdate, as a camera or a racer's late step would.
class LateMover : public Component {
  UPDRAFT_COMPONENT(LateMover)
 public:
  Vec3 step{1, 0, 0};
  void LateUpdate() override { transform().Translate(step); }
};

class ConstraintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    racer = scene.CreateObject("Racer");
    glider = scene.CreateObject("Glider");
    racer->transform().SetPosition(Vec3(10, 5, 0));
  }
  Scene scene;
  GameObject* racer = nullptr;
  GameObject* glider = nullptr;
};

TEST_F(ConstraintTest, PositionFollowsTheSourceAfterLateUpdate) {
  racer->AddComponent<LateMover>();
  auto* c = glider->AddComponent<PositionConstraint>();
  c->source = &racer->transform();
  c->translationOffset = Vec3(0, 1, 0);
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(glider->transform().position(), Vec3(11, 6, 0)) << "sees this frame's late move";
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(glider->transform().position(), Vec3(12, 6, 0));
}

TEST_F(ConstraintTest, ActiveFlagWeightAndMissingSource) {
  struct Case {
    bool active;
    float weight;
    bool hasSource;
    Vec3 expected;
  } cases[] = {
      {true, 1.0f, true, {10, 5, 0}},
      {true, 0.5f, true, {5, 2.5f, 0}},  // halfway from the at-rest origin
      {false, 1.0f, true, {0, 0, 0}},
      {true, 1.0f, false, {0, 0, 0}},
  };
  for (const auto& k : cases) {
    glider->transform().SetPosition(Vec3(0.0f));
    auto* c = glider->AddComponent<PositionConstraint>();
    c->source = k.hasSource ? &racer->transform() : nullptr;
    c->constraintActive = k.active;
    c->weight = k.weight;
    scene.Tick(Time::kTickSeconds, false);
    Vec3 p = glider->transform().position();
    EXPECT_NEAR(glider->transform().position().x, k.expected.x, 1e-4) << k.active << " " << k.weight;
    EXPECT_NEAR(p.y, k.expected.y, 1e-4);
    scene.Destroy(c);
    scene.Tick(Time::kTickSeconds, false);
  }
}

TEST_F(ConstraintTest, RotationFollowsTheSourceWithItsOffset) {
  racer->transform().SetEulerAngles(Vec3(0, 90, 0));
  auto* c = glider->AddComponent<RotationConstraint>();
  c->source = &racer->transform();
  c->rotationOffset = Vec3(0, 0, 30);
  scene.Tick(Time::kTickSeconds, false);
  Quat expected = math::Euler(0, 90, 0) * math::Euler(0, 0, 30);
  EXPECT_LT(math::Angle(glider->transform().rotation(), expected), 0.01f);
  c->SetConstraintActive(false);
  racer->transform().SetEulerAngles(Vec3(0, 0, 0));
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_LT(math::Angle(glider->transform().rotation(), expected), 0.01f) << "inactive: left where it was";
}

// The offset is authored but may be changed at any time: each change shows
// at the next apply, and going back gives the first rotation to the bit.
TEST_F(ConstraintTest, ARotationOffsetChangedBetweenFramesTakesEffect) {
  racer->transform().SetEulerAngles(Vec3(0, 90, 0));
  auto* c = glider->AddComponent<RotationConstraint>();
  c->source = &racer->transform();
  const Vec3 offsets[] = {{0, 0, 30}, {0, 0, 30}, {10, 0, -45}, {0, 0, 0}, {0, 0, 30}};
  for (const Vec3& offset : offsets) {
    c->rotationOffset = offset;
    c->Apply();
    EXPECT_EQ(glider->transform().rotation(), racer->transform().rotation() * math::Euler(offset))
        << offset.x << " " << offset.y << " " << offset.z;
  }
}

}  // namespace
}  // namespace updraft
