#pragma once
// The racer's flight arithmetic, free of scene objects: the take-off plan,
// the speed approach, the steering pitch. CharacterBehaviour applies them.
#include "engine/core/Math.h"

namespace updraft::game {

struct CharacterBehaviourSettings;

// Take-off along a straight climb: in takeOffDelay seconds at
// flyingAcceleration the racer covers `distance` forward while rising
// startFlyingHeight; it heads along `direction` for the speed reached at the
// end of that climb.
struct TakeOffPlan {
  float distance = 0.0f;     // d = v*T + a*T^2/2
  float length = 0.0f;       // L = |(d, h)|
  float targetSpeed = 0.0f;  // sqrt(v^2 + 2*a*L)
  Vec3 direction{1, 0, 0};   // (d/L, h/L, 0)
};
TakeOffPlan PlanTakeOff(float speed, float takeOffDelay, float acceleration, float height);

// One frame of speed approaching `target` at |rate| m/s^2, never overshooting.
float ApproachSpeed(float speed, float target, float rate, float dt);

// Pitch in degrees of a direction in the x-y plane, positive when climbing.
float PitchOfDirection(Vec3 direction);

// One frame of steering: the pitch turns up at the climb rate or down at the
// falling rate, clamped to the settings' pitch limits.
float SteerPitch(float pitch, bool climb, const CharacterBehaviourSettings& settings, float dt);

// Unit travel direction for a pitch in degrees.
Vec3 DirectionOfPitch(float pitch);

}  // namespace updraft::game
