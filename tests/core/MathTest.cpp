/*
 * Checks the math helpers against known answers, mostly through small tables of inputs and
 * expected results walked by one loop. Rotations are given as Euler angles in degrees and judged
 * by what they do to a vector or by the angles read back, since one rotation can have several
 * quaternions. Near compares vectors within a tolerance, while the exact comparisons mark results
 * that must not drift by even one bit. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace updraft::math {
namespace {

::testing::AssertionResult Near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  // A NaN in either vector makes this comparison false, so it ends up in the failure branch
  // instead of passing unnoticed.
  if (glm::distance(a, b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

TEST(Math, EulerTurnsAboutZThenXThenY) {
  const Vec3 angles[] = {{10, 20, 30}, {-45, 120, 5}, {80, -30, 200}, {0, 90, 0}};
  // No component is zero and no two are equal, so a swapped axis or a wrong order of turns shows
  // up in the result.
  const Vec3 v(0.3f, -1.2f, 2.0f);
  for (Vec3 e : angles) {
    // The innermost product acts first: z, then x, then y. Euler(e) therefore has to equal the
    // product Y * X * Z, and swapping any two factors gives another rotation for the mixed angles
    // above.
    Vec3 stepwise = AngleAxis(e.y, {0, 1, 0}) * (AngleAxis(e.x, {1, 0, 0}) * (AngleAxis(e.z, {0, 0, 1}) * v));
    EXPECT_TRUE(Near(Euler(e) * v, stepwise)) << e.x << " " << e.y << " " << e.z;
  }
  // A yaw of 90 turns forward (+z) to +x.
  EXPECT_TRUE(Near(Forward(Euler(0, 90, 0)), Vec3(1, 0, 0)));
  // A pitch of 90 turns forward down.
  EXPECT_TRUE(Near(Forward(Euler(90, 0, 0)), Vec3(0, -1, 0)));
}

TEST(Math, EulerAnglesReadBackInto0To360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},   {{-10, -20, -30}, {350, 340, 330}}, {{0, 370, 0}, {0, 10, 0}},
      {{45, 0, 0}, {45, 0, 0}},       {{0, 0, 0}, {0, 0, 0}},             {{30, 200, 100}, {30, 200, 100}},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(EulerAngles(Euler(c.in)), c.out, 1e-2f)) << c.in.x;
  // Pitch straight up or down still reads back as the same rotation.
  for (Vec3 e : {Vec3(90, 30, 10), Vec3(-90, 50, 20)}) EXPECT_LT(Angle(Euler(EulerAngles(Euler(e))), Euler(e)), 0.05f);
}

// Read back to the bit as the matrix-and-fmod formula reads them, for any
// turn (the wrap into 0..360 takes fmod only when it changes something).
TEST(Math, EulerAnglesAreTheMatrixFormulasToTheBit) {
  // Brings an angle into 0..360 with 360 itself left out. For -10, fmod keeps -10 and the first
  // branch gives 350. A tiny negative such as -0.000001 rounds to exactly 360 after the addition,
  // which is why the second check is needed.
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
  };
  // A fixed seed makes a failing index reproducible from run to run.
  uint32_t seed = 5;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the result lies in -1 up to but not including 1.
    // The first step from seed 5 gives 1022226848, whose upper bits are 3993073, or about -0.524.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  };
  for (int i = 0; i < 20000; ++i) {
    const Quat q = glm::normalize(Quat(next(), next(), next(), next()));
    // The comparison below is exact, so the operations matter as well as the formula: normalizing
    // a second time can change the last bit.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the element slightly past 1, where asin would return NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    // Near straight up or down, beyond about 89.74 degrees of pitch, the elements used for y and z
    // both shrink towards zero. Then z is fixed at 0 and y is read from the first column, so it
    // carries the whole remaining turn.
    const bool locked = !(std::fabs(sx) < 0.99999f);
    const float y = locked ? std::atan2(-m[0][2], m[0][0]) : std::atan2(m[2][0], m[2][2]);
    const float z = locked ? 0.0f : std::atan2(m[0][1], m[1][1]);
    const Vec3 want(wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg));
    ASSERT_EQ(EulerAngles(q), want) << i;
  }
}

TEST(Math, DeltaAngleIsTheShortestSignedTurn) {
  struct Case {
    float current, target, expected;
  } cases[] = {
      {0, 90, 90}, {90, 0, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180},
      {720, 10, 10}, {-170, 170, -20}, {0, 540, 180}, {45, 45, 0},
  };
  // The result lies above -180 and up to 180, so a half turn is +180 whichever way it is asked
  // for. From -170 to 170 the plain difference is 340, which becomes -20.
  for (const auto& c : cases) EXPECT_NEAR(DeltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << "->" << c.target;
  // The blend starts at 350 and adds half of the 20 degree turn. The result is 360, not wrapped
  // back to 0.
  EXPECT_NEAR(LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
}

TEST(Math, SlerpOfVectorsInterpolatesAngleAndLength) {
  // Direction and length blend separately. Halfway from length 1 along x to length 2 along z, the
  // direction is at 45 degrees and the length is 1.5.
  struct Case {
    Vec3 a, b;
    float t;
    Vec3 expected;
  } cases[] = {
      {{1, 0, 0}, {0, 0, 2}, 0.5f, Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)) * 1.5f},
      {{1, 0, 0}, {0, 1, 0}, 0.0f, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, 1.0f, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, 2.0f, {0, 1, 0}},   // clamped
      {{1, 0, 0}, {0, 1, 0}, -1.0f, {1, 0, 0}},  // clamped
      {{2, 0, 0}, {4, 0, 0}, 0.5f, {3, 0, 0}},   // same direction
      {{0, 0, 0}, {0, 2, 0}, 0.5f, {0, 1, 0}},   // from zero: straight line
      {{-8, 3.2f, -2}, {-8, 3.2f, -2}, 0.5f, {-8, 3.2f, -2}},  // equal: no turn (once NaN)
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(Slerp(c.a, c.b, c.t), c.expected)) << c.t;
  // Opposite directions turn through a perpendicular, keeping the length.
  Vec3 half = Slerp(Vec3(0, 0, 1), Vec3(0, 0, -1), 0.5f);
  // Every perpendicular is an equally good halfway point, so only the length and the missing z
  // part are checked, not a particular direction.
  EXPECT_NEAR(glm::length(half), 1.0f, 1e-4f);
  EXPECT_NEAR(half.z, 0.0f, 1e-4f);
}

TEST(Math, LookRotationPointsForwardAlongTheDirection) {
  struct Case {
    Vec3 forward, up;
  } cases[] = {
      {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
      {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{3, -2, 5}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    Quat q = LookRotation(c.forward, c.up);
    // Holds for inputs that are not unit length and for a forward parallel to up, where the cross
    // product alone gives no side axis.
    EXPECT_TRUE(Near(Forward(q), Normalize(c.forward))) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
    // Up stays on the side of the asked-for up (unless they are parallel).
    if (glm::length(glm::cross(c.forward, c.up)) > 0.01f) {
      // Up must stay perpendicular to forward, so it can only lean towards the request. Forward
      // (1, 1, 0) with up (0, 1, 0) gives about (-0.71, 0.71, 0), a dot product of 0.71.
      EXPECT_GT(glm::dot(Up(q), c.up), 0.0f);
    }
  }
  EXPECT_TRUE(Near(Up(LookRotation({1, 0, 0})), Vec3(0, 1, 0)));
  EXPECT_TRUE(Near(Right(LookRotation({0, 0, 1})), Vec3(1, 0, 0)));
  Quat id = LookRotation(Vec3(0.0f));
  // A zero direction has nothing to look along and must give exactly the identity, written with w
  // first.
  EXPECT_EQ(id, Quat(1, 0, 0, 0));
}

TEST(Math, NormalizeGivesZeroAtOrBelowTheThreshold) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0.00002f, 0, 0}, {1, 0, 0}},
      {{0.00001f, 0, 0}, {0, 0, 0}},
      {{0.000005f, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  // The tolerance is tighter than the default on purpose: with 1e-4, an input of 0.000005 returned
  // unchanged would pass as zero.
  for (const auto& c : cases) EXPECT_TRUE(Near(Normalize(c.in), c.out, 1e-6f)) << c.in.x;
  EXPECT_EQ(Normalize(Vec2(0.000001f, 0)), Vec2(0.0f));
  EXPECT_NEAR(glm::length(Normalize(Vec2(0, -7))), 1.0f, 1e-6f);
}

TEST(Math, LerpClampsTAndTheUnclampedFormDoesNot) {
  struct Case {
    float a, b, t, lerp, unclamped;
  } cases[] = {
      {0, 10, 0.25f, 2.5f, 2.5f}, {0, 10, 1.5f, 10, 15}, {0, 10, -0.5f, 0, -5}, {10, 0, 0.5f, 5, 5}, {3, 3, 7, 3, 3},
  };
  for (const auto& c : cases) {
    // At t = 1.5 from 0 to 10 the clamped form stops at 10, while the other runs on to 15.
    EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.lerp);
    EXPECT_FLOAT_EQ(LerpUnclamped(c.a, c.b, c.t), c.unclamped);
  }
  EXPECT_TRUE(Near(Lerp(Vec3(0), Vec3(2), 3.0f), Vec3(2)));
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(2, 4, 9), 1.0f);
  // An empty range would divide by zero, so it has to answer 0.
  EXPECT_FLOAT_EQ(InverseLerp(2, 2, 9), 0.0f);
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  // A step of 3 would overshoot the target at 2, so it lands on the target.
  EXPECT_FLOAT_EQ(MoveTowards(0, 2, 3), 2);
  EXPECT_FLOAT_EQ(MoveTowards(5, 0, 1), 4);
}

TEST(Math, AnglesBetweenRotationsAndDirections) {
  EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 90, 0)), 90.0f, 1e-3f);
  // The tolerance is far below what acos of a dot product one float step under 1 would give, about
  // 0.04 degrees.
  EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 10, 0)), 0.0f, 1e-6f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180.0f, 1e-3f);
  // A zero vector has no direction, and the answer is a plain 0, not NaN.
  EXPECT_EQ(Angle(Vec3(0), Vec3(1, 0, 0)), 0.0f);
  Quat mid = Slerp(Euler(0, 0, 0), Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(EulerAngles(mid).y, 45.0f, 1e-3f);
  // The shorter way round even when the quaternions have opposite signs.
  Quat a = Euler(0, 10, 0), b = -Euler(0, 30, 0);
  // Negating a quaternion keeps its rotation. Without a sign flip the half-angles would run from 5
  // to 195 and meet at 100, a yaw of 200 instead of 20.
  EXPECT_NEAR(EulerAngles(Slerp(a, b, 0.5f)).y, 20.0f, 1e-3f);
  EXPECT_NEAR(EulerAngles(Nlerp(a, b, 0.5f)).y, 20.0f, 0.1f);
}

}  // namespace
}  // namespace updraft::math
