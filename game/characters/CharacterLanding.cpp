// How a racer's flight ends: the landing approach, the touchdown decision,
// the ground and region tests, and the contacts that crash it.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/LevelConstructor.h"

namespace updraft::game {

void CharacterBehaviour::LandingBehaviour(float delta) {
  AirstripBehaviour* strip = LevelConstructor::airstrip.get();
  if (!strip) return;
  const Vec3 enter = strip->EnterPoint();
  const float d = enter.x - transform().position().x;
  if (d > 0.0f) {
    const float span = std::fabs(enter.x - behaviourPosition.x);
    const float progress = 1.0f - (span > 0.0f ? math::Clamp01(d / span) : 0.0f);
    LandingAlingBehaviour(*strip, progress, delta);
  } else {
    behaviourDirection.z = 0.0f;
  }
}

void CharacterBehaviour::LandingAlingBehaviour(AirstripBehaviour&, float, float) {}

void CharacterBehaviour::CompleteLanding() {
  // The nose-up pitch: the signed shortest turn from the local pitch to level.
  const float x = transform().localEulerAngles().x;  // positive with the nose down
  float r = std::fmod(-x, 360.0f);
  if (r < 0.0f) r += 360.0f;
  const float a = r > 180.0f ? r - 360.0f : r;
  SetBehaviourState(a < settings.landingCrashMaxAngle ? CharacterState::Celebration : CharacterState::Die);
}

AirstripRegionType CharacterBehaviour::GetLandingRegion() const { return AirstripRegionType::Unknown; }

float CharacterBehaviour::GetGroundDistance() const {
  // From 2 m above the racer straight down, far enough to find any ground
  // between it and below the level's origin.
  constexpr float kRaise = 2.0f;
  const Vec3 p = transform().position();
  const float length = std::fabs(p.y) + 5.0f;
  if (auto hit = Physics::Raycast(p + Vec3(0, kRaise, 0), Vec3(0, -1, 0), length, settings.floorLayerMask))
    return hit->distance - kRaise;
  return length;
}

void CharacterBehaviour::OnCollisionEnter(const Collision& collision) {
  if (behaviourState != CharacterState::Flying && behaviourState != CharacterState::Landing) return;
  if (behaviourState == CharacterState::Landing && collision.gameObject && collision.gameObject->CompareTag("Airstrip") &&
      GetLandingRegion() != AirstripRegionType::Unknown) {
    CompleteLanding();
    return;
  }
  SetBehaviourState(CharacterState::Die);
}

void CharacterBehaviour::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Floor")) return;
  CallCrashVfx(waterCrashVfxModel);
  SetBehaviourState(CharacterState::Die);
}

}  // namespace updraft::game
