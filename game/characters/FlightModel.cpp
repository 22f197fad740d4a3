#include "game/characters/FlightModel.h"

#include <algorithm>
#include <cmath>

#include "game/characters/CharacterBehaviourSettings.h"

namespace updraft::game {

TakeOffPlan PlanTakeOff(float v, float T, float a, float h) {
  TakeOffPlan p;
  p.distance = v * T + 0.5f * a * T * T;
  p.length = std::sqrt(p.distance * p.distance + h * h);
  // A climb of no length (no speed, no time, no height) has no direction of
  // its own: keep heading forward rather than dividing by zero.
  p.direction = p.length > 0.0f ? Vec3(p.distance / p.length, h / p.length, 0.0f) : Vec3(1, 0, 0);
  p.targetSpeed = std::sqrt(std::max(0.0f, v * v + 2.0f * a * p.length));
  return p;
}

float ApproachSpeed(float speed, float target, float rate, float dt) {
  if (speed == target) return speed;
  float s = speed > target ? -1.0f : 1.0f;
  float next = speed + std::fabs(rate) * dt * s;
  // Crossing the target stops on it.
  if ((speed < target && next > target) || (speed > target && next < target)) next = target;
  return next;
}

float PitchOfDirection(Vec3 d) { return std::atan2(d.y, d.x) * 57.29578f; }

float SteerPitch(float pitch, bool climb, const CharacterBehaviourSettings& s, float dt) {
  pitch += climb ? s.flyingControllerMultiplier * dt : -s.fallingControllerMultiplier * dt;
  return math::Clamp(pitch, s.minFlyingTurningAngle, s.maxFlyingTurningAngle);
}

Vec3 DirectionOfPitch(float pitch) {
  float r = pitch * math::kDeg2Rad;
  return Vec3(std::cos(r), std::sin(r), 0.0f);
}

}  // namespace updraft::game
