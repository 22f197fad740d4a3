#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/CharacterBehaviourSettings.h"
#include "game/characters/FlightModel.h"

namespace updraft::game {
namespace {

struct TakeOffCase {
  float v, T, a, h;
  float d, L, target;
  Vec3 direction;
};

TEST(FlightModel, TakeOffPlans) {
  const TakeOffCase cases[] = {
      // The worked example: d 11, L ~11.40, target ~12.07, heading ~(0.965, 0.263).
      {10, 1, 2, 3, 11.0f, 11.4018f, 12.0668f, {0.9648f, 0.2631f, 0}},
      // From standstill the climb still gets a speed of its own: sqrt(2aL).
      {0, 1, 2, 3, 1.0f, 3.1623f, std::sqrt(2 * 2 * 3.1623f), {0.3162f, 0.9487f, 0}},
      // No height: straight ahead.
      {8, 0.5f, 4, 0, 4.5f, 4.5f, std::sqrt(64 + 2 * 4 * 4.5f), {1, 0, 0}},
      // A climb of no length keeps heading forward instead of dividing by zero.
      {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "v=" << c.v << " T=" << c.T << " a=" << c.a << " h=" << c.h);
    TakeOffPlan p = PlanTakeOff(c.v, c.T, c.a, c.h);
    EXPECT_NEAR(p.distance, c.d, 1e-3);
    EXPECT_NEAR(p.length, c.L, 1e-3);
    EXPECT_NEAR(p.targetSpeed, c.target, 1e-3);
    EXPECT_NEAR(p.direction.x, c.direction.x, 1e-3);
    EXPECT_NEAR(p.direction.y, c.direction.y, 1e-3);
    EXPECT_EQ(p.direction.z, 0.0f);
  }
}

TEST(FlightModel, SpeedApproachesWithoutOvershoot) {
  struct Case {
    float speed, target, rate, dt, expected;
  } cases[] = {
      {0, 10, 5, 0.1f, 0.5f},     // speeding up
      {10, 0, 5, 0.1f, 9.5f},     // slowing down
      {9.8f, 10, 5, 0.1f, 10},    // would cross: stops on the target
      {10.2f, 10, 5, 0.1f, 10},   // from above as well
      {10, 10, 5, 0.1f, 10},      // at the target: unchanged
      {0, 10, -5, 0.1f, 0.5f},    // the rate's sign does not matter
      {3, 10, 0, 0.1f, 3},        // no rate, no change
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " -> " << c.target);
    EXPECT_NEAR(ApproachSpeed(c.speed, c.target, c.rate, c.dt), c.expected, 1e-5);
  }
}

TEST(FlightModel, SteeringTurnsAtItsRatesWithinThePitchLimits) {
  CharacterBehaviourSettings s;
  s.flyingControllerMultiplier = 60;
  s.fallingControllerMultiplier = 30;
  s.minFlyingTurningAngle = -45;
  s.maxFlyingTurningAngle = 40;
  struct Case {
    float pitch;
    bool climb;
    float expected;
  } cases[] = {
      {0, true, 6},      // 60 deg/s for 0.1 s
      {0, false, -3},    // 30 deg/s down
      {38, true, 40},    // clamped at the top
      {-44, false, -45}, // clamped at the bottom
  };
  for (const auto& c : cases) EXPECT_NEAR(SteerPitch(c.pitch, c.climb, s, 0.1f), c.expected, 1e-4);
}

TEST(FlightModel, PitchAndDirectionAreInverse) {
  for (float pitch : {-80.0f, -30.0f, 0.0f, 12.5f, 89.0f}) {
    EXPECT_NEAR(PitchOfDirection(DirectionOfPitch(pitch)), pitch, 1e-3);
  }
  EXPECT_NEAR(PitchOfDirection({1, 1, 0}), 45.0f, 1e-4);
  EXPECT_NEAR(PitchOfDirection({0, 0, 0}), 0.0f, 1e-6);
}

}  // namespace
}  // namespace updraft::game
