// The racer's boost: a ring switches it on for boostActiveTime; while it
// lasts the racer flies level towards boostSpeed, and afterwards brakes back
// to its target. The boost progress drives the jet and the camera zoom.
#include "game/characters/CharacterBehaviour.h"
#include "engine/core/Math.h"

namespace updraft::game {

namespace {
// How long after entering Flying the boost progress stays quiet: the
// take-off leaves the racer faster than its flying target for a moment.
constexpr float kBoostReportDelay = 0.3f;
}  // namespace

void CharacterBehaviour::SetBoostActive(bool state) {
  hasBoosting = state;
  if (state) boostTimer = settings.boostActiveTime;  // a second ring restarts the full time
  OnChangeBoost.Raise(state);
}

float CharacterBehaviour::BoostProgress() const {
  float span = settings.boostSpeed - targetSpeed;
  if (span == 0.0f) return speed > targetSpeed ? 1.0f : 0.0f;
  return math::Clamp01((speed - targetSpeed) / span);
}

void CharacterBehaviour::UpdateBoost(float delta) {
  if (hasBoosting) {
    boostTimer -= delta;
    if (boostTimer <= 0.0f) SetBoostActive(false);
  }
  if (behaviourState == CharacterState::Flying && BehaviourDeltaTime() > kBoostReportDelay && speed > targetSpeed)
    OnUpdateBoost.Raise(BoostProgress());
  else
    OnUpdateBoost.Raise(0.0f);
}

}  // namespace updraft::game
