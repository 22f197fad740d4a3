/*
 * Pins the random range values, the clamped list lookups, and the line, Bezier and spline maths
 * against figures worked out by hand. The range tests draw from the shared Random state and run on
 * the GameTest fixture; the rest are plain calls on literal input. The spline tests complement
 * each other: one fixes the sample values on a straight segment, others the sample count, the
 * passage through control points, the end of the curve and the use of scene transforms.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/records/ListUtils.h"
#include "game/level/MathUtils.h"
#include "game/level/RangeValue.h"
#include "game/level/SplineUtils.h"

namespace updraft::game {
namespace {

using testing::GameTest;
class RangeTest : public GameTest {};

TEST_F(RangeTest, IntRangeIncludesBothBoundsAndPutsReversedBoundsInOrder) {
  struct Case {
    int32_t min, max;
  };
  for (Case c : {Case{3, 5}, Case{5, 3}, Case{-2, -2}}) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max);
    RangeValueInt range(c.min, c.max);
    std::set<int32_t> seen;
    // With even draws over at most three values, the chance that 300 of them miss one is
    // negligible, so the sets can be compared for equality.
    for (int i = 0; i < 300; ++i) seen.insert(range.Random());
    const int32_t lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    std::set<int32_t> expected;
    for (int32_t v = lo; v <= hi; ++v) expected.insert(v);
    EXPECT_EQ(seen, expected);
    // Read after the draws, so this holds whether the swap happens at construction or in Random().
    EXPECT_EQ(range.min, lo);
    EXPECT_EQ(range.max, hi);
  }
}

TEST_F(RangeTest, FloatRangeStaysInsideAndReordersItsBounds) {
  RangeValueFloat range(4.0f, 1.0f);
  for (int i = 0; i < 300; ++i) {
    float v = range.Random();
    EXPECT_GE(v, 1.0f);
    EXPECT_LE(v, 4.0f);
  }
  EXPECT_FLOAT_EQ(range.min, 1.0f);
  EXPECT_FLOAT_EQ(range.max, 4.0f);
}

TEST_F(RangeTest, EqualBoundsMakeNoDraw) {
  Random::InitState(9);
  const auto before = Random::GetState();
  RangeValueFloat f(2.5f, 2.5f);
  RangeValueInt i(4, 4);
  EXPECT_FLOAT_EQ(f.Random(), 2.5f);
  EXPECT_EQ(i.Random(), 4);
  // An unchanged state shows that a range with a single value takes nothing from the shared
  // sequence, so later draws for a given seed don't shift.
  EXPECT_EQ(Random::GetState(), before);
}

TEST_F(RangeTest, TopOfTheIntegerRangeDoesNotOverflow) {
  // An inclusive draw that formed max + 1 in 32 bits would overflow here. Only the lower bound
  // needs a check, since no int32_t lies above INT32_MAX.
  RangeValueInt range(INT32_MAX - 1, INT32_MAX);
  for (int i = 0; i < 50; ++i) EXPECT_GE(range.Random(), INT32_MAX - 1);
}

TEST(ListUtilsTest, ClampedLookups) {
  const std::vector<int> three{10, 20, 30};
  struct Case {
    int index;
    int expected;
  };
  for (Case c : {Case{-4, 10}, Case{0, 10}, Case{1, 20}, Case{2, 30}, Case{7, 30}}) {
    SCOPED_TRACE(c.index);
    const int* got = ListUtils::GetListIndex(three, c.index);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, c.expected);
  }
  const std::vector<int> empty;
  EXPECT_EQ(ListUtils::GetListIndex(empty, 0), nullptr);
  EXPECT_EQ(ListUtils::GetListIndex(static_cast<const std::vector<int>*>(nullptr), 0), nullptr);
  EXPECT_EQ(ListUtils::GetListCount(three), 3);
  EXPECT_EQ(ListUtils::GetListCount(static_cast<const std::vector<int>*>(nullptr)), 0);
  EXPECT_EQ(ListUtils::GetListCount(std::shared_ptr<std::vector<int>>{}), 0);
}

TEST(MathUtilsTest, LineDistance) {
  EXPECT_FLOAT_EQ(MathUtils::GetLineDistance({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}), 17.0f);
  EXPECT_FLOAT_EQ(MathUtils::GetLineDistance({{1, 2, 3}}), 0.0f);
  EXPECT_FLOAT_EQ(MathUtils::GetLineDistance({}), 0.0f);
}

TEST(MathUtilsTest, BezierPointAndTangent) {
  const std::vector<Vec2> arch{{0, 0}, {1, 1}, {2, 0}};
  struct Case {
    float t;
    Vec2 point, direction;
  };
  const float r = 1.0f / std::sqrt(2.0f);
  // At t = 0.5 the weights are 1/4, 1/2 and 1/4, which gives (1, 0.5). A t outside 0..1 is
  // clamped: 1.7 gives the end point with the unit direction of the last leg, (1, -1) / sqrt(2).
  for (Case c : {Case{0.5f, {1, 0.5f}, {1, 0}}, Case{1.7f, {2, 0}, {r, -r}}, Case{-1.0f, {0, 0}, {r, r}}}) {
    SCOPED_TRACE(c.t);
    Vec2 p, d;
    MathUtils::GetBezierCurve(arch, c.t, p, d);
    EXPECT_NEAR(p.x, c.point.x, 1e-5);
    EXPECT_NEAR(p.y, c.point.y, 1e-5);
    EXPECT_NEAR(d.x, c.direction.x, 1e-5);
    EXPECT_NEAR(d.y, c.direction.y, 1e-5);
  }
  // Starting from 9 shows that both outputs are overwritten even when there are no points.
  Vec2 p{9, 9}, d{9, 9};
  MathUtils::GetBezierCurve(std::vector<Vec2>{}, 0.5f, p, d);
  EXPECT_EQ(p, Vec2(0, 0));
  EXPECT_EQ(d, Vec2(0, 0));
  MathUtils::GetBezierCurve(std::vector<Vec2>{{4, 5}}, 0.5f, p, d);
  EXPECT_EQ(p, Vec2(4, 5));
  EXPECT_EQ(d, Vec2(0, 0));
  Vec3 p3, d3;
  MathUtils::GetBezierCurve(std::vector<Vec3>{{0, 0, 0}, {0, 0, 2}}, 0.25f, p3, d3);
  EXPECT_EQ(p3, Vec3(0, 0, 0.5f));
  EXPECT_EQ(d3, Vec3(0, 0, 1));
}

TEST(SplineTest, StraightSegmentSamplesAreUnevenHermiteSteps) {
  auto samples = SplineUtils::GetSpline({{0, 0, 0}, {10, 0, 0}}, 2.5f);
  // The samples sit at t = 0, 1/4, 1/2 and 3/4, so the end point isn't among them. A Hermite step
  // with tangent 5 at both ends, half the chord of 10, gives these values: at 1/4 it is 10 * 5/32
  // + 5 * 9/64 - 5 * 3/64 = 65/32.
  const float expected[] = {0.0f, 65.0f / 32.0f, 5.0f, 255.0f / 32.0f};
  ASSERT_EQ(samples.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(samples[i].x, expected[i], 1e-5) << i;
    EXPECT_EQ(samples[i].y, 0.0f);
    EXPECT_EQ(samples[i].z, 0.0f);
  }
}

TEST(SplineTest, SampleCountIsTheLengthOverTheSpacingRoundedUp) {
  struct Case {
    std::vector<Vec3> points;
    float spacing;
    size_t count;
  };
  // 10 / 3 rounds up to 4, and 20 / 5 is 4 exactly. Fewer than two points, a line without length,
  // or a spacing of zero or less gives no samples.
  const Case cases[] = {
      {{{0, 0, 0}, {10, 0, 0}}, 3.0f, 4},
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 5.0f, 4},
      {{{0, 0, 0}}, 1.0f, 0},
      {{}, 1.0f, 0},
      {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 1.0f, 0},
      {{{0, 0, 0}, {10, 0, 0}}, 0.0f, 0},
      {{{0, 0, 0}, {10, 0, 0}}, -1.0f, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto samples = SplineUtils::GetSpline(cases[i].points, cases[i].spacing);
    EXPECT_EQ(samples.size(), cases[i].count);
    if (!samples.empty()) {
      EXPECT_EQ(samples.front(), cases[i].points.front());
    }
  }
}

TEST(SplineTest, PassesThroughInnerControlPoints) {
  // Nodes at times 0, 0.5, 1: the sample at 0.5 is the middle control point.
  auto samples = SplineUtils::GetSpline({{0, 0, 0}, {10, 5, 0}, {20, 0, 0}}, MathUtils::GetLineDistance({{0, 0, 0}, {10, 5, 0}, {20, 0, 0}}) / 2.0f);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_NEAR(samples[1].x, 10.0f, 1e-4);
  EXPECT_NEAR(samples[1].y, 5.0f, 1e-4);
}

TEST(SplineTest, ParameterAtOrPastTheEndGivesTheLastPoint) {
  std::vector<SplineNode> nodes{{{0, 0, 0}, 0.0f}, {{4, 0, 0}, 0.4f}, {{10, 0, 0}, 1.0f}};
  EXPECT_EQ(SplineUtils::GetCubicSplinePoint(nodes, 1.0f), Vec3(10, 0, 0));
  EXPECT_EQ(SplineUtils::GetCubicSplinePoint(nodes, 3.0f), Vec3(10, 0, 0));
  EXPECT_EQ(SplineUtils::GetCubicSplinePoint(nodes, 0.4f), Vec3(4, 0, 0));
}

TEST(SplineTest, FromSceneObjectsUsesTheirWorldPositionsInOrder) {
  Scene scene;
  auto* parent = scene.CreateObject("parent");
  parent->transform().SetPosition({100, 0, 0});
  auto* a = scene.CreateObject("a", &parent->transform());
  auto* b = scene.CreateObject("b", &parent->transform());
  a->transform().SetLocalPosition({0, 0, 0});
  b->transform().SetLocalPosition({10, 0, 0});
  auto samples = SplineUtils::GetSpline(std::vector<Transform*>{&a->transform(), &b->transform()}, 2.5f);
  ASSERT_EQ(samples.size(), 4u);
  // In the world a is at 100 and b at 110, so this is the straight-segment sample moved by the
  // parent's offset; local positions would give about 2.03.
  EXPECT_NEAR(samples[1].x, 100.0f + 65.0f / 32.0f, 1e-4);
  EXPECT_TRUE(SplineUtils::GetSpline(std::vector<Transform*>{}, 2.5f).empty());
}

}  // namespace
}  // namespace updraft::game
