// The racer's movement: speed towards its target, velocity along its
// direction, rotation towards the travel direction, and the pitch steering.
#include "engine/core/Transform.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/FlightModel.h"
#include "game/characters/GliderBehaviour.h"

namespace updraft::game {

void CharacterBehaviour::UpdateMovement(float delta) {
  UpdateBoost(delta);
  Vec3 direction = behaviourDirection;
  if (hasBoosting) direction = Vec3(1.0f, 0.0f, behaviourDirection.z);  // a boost flies level
  UpdateVelocity(direction, delta);
  UpdateRotation(direction, delta);
}

void CharacterBehaviour::UpdateVelocity(Vec3 direction, float delta) {
  float target = targetSpeed;
  float rate = acceleration;
  if (hasBoosting) {
    target = settings.boostSpeed;
    rate = settings.boostAcceleration;
  } else if (speed > target) {
    rate = settings.boostAcceleration;  // faster than wanted: brake like after a boost
  }
  speed = ApproachSpeed(speed, target, rate, delta);
  velocity = Vec3(direction.x, direction.y, 0.0f) * speed;
  ApplyBodyVelocity();
  if (auto* g = glider.get()) g->UpdateSpeed(speed);
}

void CharacterBehaviour::UpdateRotation(Vec3 direction, float delta) {
  // A crashed racer's loose bones hang below it: turning it would drag them.
  if (behaviourState == CharacterState::Die) return;
  Transform& t = transform();
  Vec3 facing = velocity != Vec3(0.0f) ? math::Normalize(velocity) : direction;
  Quat look = math::LookRotation(Vec3(facing.x, facing.y, 0.0f), t.up());
  Vec3 euler = math::EulerAngles(look);
  Quat target = math::Euler(euler.x, euler.y, direction.z * 45.0f);
  t.SetRotation(math::Slerp(t.rotation(), target, settings.turningSpeed * delta));
}

void CharacterBehaviour::FlyingInputBehaviour(float delta) {
  float pitch = GetAnglyByDirection(velocity);
  bool climb = (flyingUpper != inverseFlying) && !IsOverHeight();
  pitch = SteerPitch(pitch, climb, settings, delta);
  behaviourDirection = DirectionOfPitch(pitch);
}

}  // namespace updraft::game
