/*
 * Checks the random generator through fixed seeds, so every run draws the same numbers. The
 * generator is one shared state: seeding, drawing, restoring and resetting all act on it, and the
 * order of draws decides each result. The fixture therefore resets it before each test. The noise
 * function is checked by its values alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Random.h"
#include "engine/core/StaticState.h"

namespace updraft {
namespace {

class RandomTest : public ::testing::Test {
 protected:
  // Without this, draws made by an earlier test would decide where the next sequence starts.
  void SetUp() override { StaticState::ResetAll(); }
};

// Seeds whose first draw is exactly 0 and exactly 1: the float draw reaches
// both ends of its range, and a seed always gives the same sequence.
constexpr int32_t kSeedFirstDrawZero = 3351175;
constexpr int32_t kSeedFirstDrawOne = 7597963;

TEST_F(RandomTest, FloatRangeReachesBothEnds) {
  struct Case {
    int32_t seed;
    float a, b, expected;
  } cases[] = {
      {kSeedFirstDrawZero, 2.0f, 5.0f, 2.0f}, {kSeedFirstDrawOne, 2.0f, 5.0f, 5.0f},
      {kSeedFirstDrawZero, 5.0f, 2.0f, 5.0f}, {kSeedFirstDrawOne, 5.0f, 2.0f, 2.0f},
      {kSeedFirstDrawOne, -1.0f, 1.0f, 1.0f}, {kSeedFirstDrawZero, 3.0f, 3.0f, 3.0f},
  };
  for (const auto& c : cases) {
    // Only the first draw after seeding is the extreme one, so each case seeds again.
    Random::InitState(c.seed);
    // A draw of 0 gives the first bound and a draw of 1 the second, even when they are reversed: 5
    // to 2 yields 5 and then 2.
    EXPECT_EQ(Random::Range(c.a, c.b), c.expected) << c.seed << " " << c.a << ".." << c.b;
  }
  Random::InitState(kSeedFirstDrawOne);
  EXPECT_EQ(Random::Value(), 1.0f);
}

TEST_F(RandomTest, FloatRangeStaysInside) {
  Random::InitState(42);
  for (int i = 0; i < 10000; ++i) {
    float v = Random::Range(-3.0f, 7.5f);
    ASSERT_GE(v, -3.0f);
    ASSERT_LE(v, 7.5f);
  }
}

TEST_F(RandomTest, IntRangeExcludesTheSecondBound) {
  struct Case {
    int32_t a, b;
    std::set<int32_t> expected;
  } cases[] = {
      {0, 3, {0, 1, 2}},
      {-2, 1, {-2, -1, 0}},
      {5, 2, {3, 4, 5}},  // reversed: the second bound is still never drawn
      {4, 5, {4}},
      {7, 7, {7}},
  };
  Random::InitState(1);
  for (const auto& c : cases) {
    std::set<int32_t> seen;
    // With at most three possible values, 500 draws are ample to see them all, and the set also
    // exposes any value outside the range.
    for (int i = 0; i < 500; ++i) seen.insert(Random::Range(c.a, c.b));
    EXPECT_EQ(seen, c.expected) << c.a << ".." << c.b;
  }
}

TEST_F(RandomTest, IntRangeOverTheWholeIntegerSpanDoesNotOverflow) {
  Random::InitState(9);
  // The width of this range is 4294967295, which does not fit a signed 32-bit integer.
  for (int i = 0; i < 1000; ++i) ASSERT_LT(Random::Range(INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST_F(RandomTest, SameSeedSameSequenceOtherSeedOtherSequence) {
  auto draw = [](int32_t seed) {
    Random::InitState(seed);
    std::vector<float> out;
    // Even steps draw integers and odd steps floats, so both kinds must advance the sequence
    // repeatably.
    for (int i = 0; i < 8; ++i) out.push_back(i % 2 ? Random::Range(0.0f, 10.0f) : float(Random::Range(0, 1000)));
    return out;
  };
  EXPECT_EQ(draw(12345), draw(12345));
  EXPECT_NE(draw(12345), draw(12346));
  EXPECT_NE(draw(0), draw(1));
}

TEST_F(RandomTest, StateRoundTripReplaysTheSequence) {
  Random::InitState(77);
  // Moves past the seeded start, so restoring must bring back a position within the sequence, not
  // just the seed.
  Random::Value();
  Random::State saved = Random::GetState();
  float a = Random::Value(), b = Random::Value();
  Random::SetState(saved);
  EXPECT_EQ(Random::Value(), a);
  EXPECT_EQ(Random::Value(), b);
}

TEST_F(RandomTest, ResetReturnsToTheStartingSequence) {
  float first = Random::Value();
  // A further draw leaves the state well away from the start before the reset.
  Random::Value();
  StaticState::ResetAll();
  EXPECT_EQ(Random::Value(), first);
}

TEST_F(RandomTest, PerlinNoiseIsSmoothAndInRange) {
  // Gradient noise is zero at whole coordinates, which maps to the middle of the 0..1 range.
  EXPECT_FLOAT_EQ(PerlinNoise(3.0f, 4.0f), 0.5f);
  for (float x = -5; x < 5; x += 0.37f)
    for (float y = -5; y < 5; y += 0.41f) {
      float v = PerlinNoise(x, y);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      // A jump at a cell border would break this limit, which allows a slope of up to 10.
      ASSERT_LT(std::fabs(PerlinNoise(x + 0.001f, y) - v), 0.01f);
    }
}

}  // namespace
}  // namespace updraft
