/*
 * Drives position and rotation constraints through scene ticks or direct Apply calls and compares
 * the constrained object with its source. The fixture tests set up a racer as source and a glider
 * as follower, then check timing, weight, the active flag and offsets against worked values. The
 * last test builds the same rig twice in one scene and feeds both the same pseudo-random motion.
 * One rig is posed by the tick, the other only when asked, and their local poses must match
 * exactly after a sync.
 */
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
  // Runs inside the tick, so a constraint applied before LateUpdate would miss this step.
  void LateUpdate() override { transform().Translate(step); }
};

class ConstraintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    racer = scene.CreateObject("Racer");
    glider = scene.CreateObject("Glider");
    // The glider stays at the origin, so expected positions come from this point alone.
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
  // x is 10 plus one late step of 1, y is 5 plus the offset of 1. Applying before the late step
  // would give x = 10.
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
    // Inactive and sourceless cases expect an untouched glider. Without this reset the third case
    // would start from the second one's (5, 2.5, 0).
    glider->transform().SetPosition(Vec3(0.0f));
    auto* c = glider->AddComponent<PositionConstraint>();
    c->source = k.hasSource ? &racer->transform() : nullptr;
    c->constraintActive = k.active;
    c->weight = k.weight;
    scene.Tick(Time::kTickSeconds, false);
    Vec3 p = glider->transform().position();
    EXPECT_NEAR(glider->transform().position().x, k.expected.x, 1e-4) << k.active << " " << k.weight;
    EXPECT_NEAR(p.y, k.expected.y, 1e-4);
    // Destroy only marks the constraint; the tick after it removes it, so constraints from earlier
    // cases do not pile up on the glider.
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
  // The offset multiplies on the right, so it turns about the source's own axes. Quaternion
  // products do not commute, and swapping the factors gives another rotation.
  Quat expected = math::Euler(0, 90, 0) * math::Euler(0, 0, 30);
  EXPECT_LT(math::Angle(glider->transform().rotation(), expected), 0.01f);
  c->SetConstraintActive(false);
  // A constraint still running would now give the bare 30 degree offset, 90 degrees away from the
  // expected rotation.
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
  // The repeated first entry covers an apply with nothing changed; the last one returns to it
  // after two other offsets.
  const Vec3 offsets[] = {{0, 0, 30}, {0, 0, 30}, {10, 0, -45}, {0, 0, 0}, {0, 0, 30}};
  for (const Vec3& offset : offsets) {
    c->rotationOffset = offset;
    c->Apply();
    EXPECT_EQ(glider->transform().rotation(), racer->transform().rotation() * math::Euler(offset))
        << offset.x << " " << offset.y << " " << offset.z;
  }
}


// A glider's rig twice, one posed by its constraints every frame, one on
// demand: read at any frame (or switched off, or back to every frame), the
// on-demand one holds exactly the same local pose. Sources below the parent
// (a grip two levels down), the parent itself and one elsewhere; weights
// below one and offsets changing between frames.
TEST(ConstraintOnDemand, ReadAtAnyFrameItHoldsWhatEveryFramePosingWrote) {
  StaticState::ResetAll();
  Scene scene;
  // Body and Grip hang in a chain below Racer, Glider and Tag sit directly under Racer, and
  // Elsewhere is a root. A glider pose therefore depends on transforms both above and beside it.
  struct Rig {
    GameObject *racer, *body, *grip, *glider, *elsewhere;
    PositionConstraint* position;
    RotationConstraint* rotation;
    PositionConstraint* far;
    RotationConstraint* turn;
  } rigs[2];
  for (Rig& r : rigs) {
    r.racer = scene.CreateObject("Racer");
    r.body = scene.CreateObject("Body", &r.racer->transform());
    r.grip = scene.CreateObject("Grip", &r.body->transform());
    r.glider = scene.CreateObject("Glider", &r.racer->transform());
    r.elsewhere = scene.CreateObject("Elsewhere");
    r.position = r.glider->AddComponent<PositionConstraint>();
    r.position->source = &r.grip->transform();
    r.rotation = r.glider->AddComponent<RotationConstraint>();
    r.rotation->source = &r.racer->transform();
    GameObject* tag = scene.CreateObject("Tag", &r.racer->transform());
    r.far = tag->AddComponent<PositionConstraint>();
    r.far->source = &r.elsewhere->transform();
    r.turn = tag->AddComponent<RotationConstraint>();
    r.turn->source = &r.grip->transform();
  }
  // Exact comparison on purpose: on-demand posing has to reproduce the same floats, not merely
  // come close.
  auto same = [](const Transform& a, const Transform& b) {
    return a.localPosition() == b.localPosition() && a.localRotation() == b.localRotation();
  };
  uint32_t seed = 99;
  // Unsigned overflow wraps, and the fixed seed repeats the run. The top 24 bits fit a float
  // exactly and become a fraction below 1: a fraction of 0.5 in next(-50, 50) gives 0.
  auto next = [&](float a, float b) {
    seed = seed * 1664525u + 1013904223u;
    return a + (b - a) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int lagging = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    // Values are drawn once per frame, outside the rig loop; drawing inside it would give the two
    // rigs different motion.
    const Vec3 p(next(-50, 50), next(-5, 30), next(-3, 3));
    const Quat q = math::Euler(next(-60, 60), next(0, 360), next(-40, 40));
    const Vec3 grip(next(-0.2f, 0.2f), next(1.2f, 1.5f), next(-0.1f, 0.1f));
    const Quat bodyTurn = math::Euler(next(-5, 5), 0.0f, next(-5, 5));
    const Vec3 far(next(-9, 9), next(-9, 9), next(-9, 9));
    // One roll picks the frame's events from separate ranges: below 0.05 changes weight and
    // offsets, above 0.7 syncs, and between 0.68 and 0.7 leaves on-demand mode. A change is
    // therefore never synced in its own frame.
    const float roll = next(0, 1), w = next(0.2f, 1.0f), offset = next(-20, 20);
    for (Rig& r : rigs) {
      r.racer->transform().SetPositionAndRotation(p, q);
      r.body->transform().SetLocalRotation(bodyTurn);
      r.grip->transform().SetLocalPosition(grip);
      r.elsewhere->transform().SetPosition(far);
      if (roll < 0.05f) {
        r.position->weight = r.rotation->weight = w;
        r.position->translationOffset = Vec3(0, offset * 0.01f, 0);
        r.rotation->rotationOffset = Vec3(offset, 0, 0);
      }
    }
    // Repeated each frame because the branch below may have switched the glider's two constraints
    // back.
    rigs[1].position->SetPoseOnDemand(true);
    rigs[1].rotation->SetPoseOnDemand(true);
    rigs[1].far->SetPoseOnDemand(true);
    rigs[1].turn->SetPoseOnDemand(true);
    scene.Tick(Time::kTickSeconds, false);
    Transform& eager = rigs[0].glider->transform();
    Transform& lazy = rigs[1].glider->transform();
    // Counted before any sync, since syncing removes the difference.
    lagging += !same(eager, lazy);
    if (roll > 0.7f) {
      rigs[1].position->SyncPose();
      rigs[1].rotation->SyncPose();
      rigs[1].far->SyncPose();
      rigs[1].turn->SyncPose();
      ASSERT_TRUE(same(eager, lazy)) << "frame " << frame;
      ASSERT_TRUE(same(rigs[0].far->transform(), rigs[1].far->transform())) << "frame " << frame;
      ASSERT_EQ(eager.position(), lazy.position()) << "frame " << frame;
    } else if (roll > 0.68f) {
      // Back to every frame: what is kept is written first.
      rigs[1].position->SetPoseOnDemand(false);
      rigs[1].rotation->SetPoseOnDemand(false);
      ASSERT_TRUE(same(eager, lazy)) << "frame " << frame;
    }
  }
  // Guards against an empty pass: if the second rig were posed by every tick, the equality checks
  // would prove nothing.
  EXPECT_GT(lagging, 1000) << "the on-demand glider should lag until asked";
  // Switched off, it keeps the pose last applied.
  for (Rig& r : rigs) {
    // Sets the modes explicitly, as the last frame may have left the second rig in either one.
    r.position->SetPoseOnDemand(&r == &rigs[1]);
    r.rotation->SetPoseOnDemand(&r == &rigs[1]);
    r.racer->transform().SetPositionAndRotation(Vec3(7, 8, 9), math::Euler(10, 20, 30));
  }
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_FALSE(same(rigs[0].glider->transform(), rigs[1].glider->transform())) << "not asked yet";
  for (Rig& r : rigs) {
    // No SyncPose comes before this, so switching off must itself write the pending pose for the
    // check below to hold.
    r.position->SetConstraintActive(false);
    r.rotation->SetConstraintActive(false);
  }
  EXPECT_TRUE(same(rigs[0].glider->transform(), rigs[1].glider->transform()));
  StaticState::ResetAll();
}

}  // namespace
}  // namespace updraft
