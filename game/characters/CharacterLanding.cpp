// How a racer's flight ends: the landing approach with its drift onto the
// racer's own lane, the touchdown decision, the ground and region tests, and
// the contacts that crash it.
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/AirstripRegion.h"
#include "game/level/LevelConstructor.h"
#include "game/level/MathUtils.h"

namespace updraft::game {

namespace {
using math::kPi;
}  // namespace

// The approach keeps no state of its own: progress comes from how far the
// racer still is from the strip's entry, measured against where the approach
// began.
void CharacterBehaviour::LandingBehaviour(float delta) {
  AirstripBehaviour* strip = LevelConstructor::airstrip.get();
  if (!strip) return;
  const Vec3 enter = strip->EnterPoint();
  const Vec3 position = transform().position();
  const float d = enter.x - position.x;
  if (d > 0.0f) {
    const float span = std::fabs(enter.x - behaviourPosition.x);
    // An approach that began at the entry itself has nothing left to cover.
    const float progress = 1.0f - (span > 0.0f ? math::Clamp01(d / span) : 0.0f);
    LandingAlingBehaviour(*strip, progress, delta);
    return;
  }
  behaviourDirection.z = 0.0f;
  if (!strip->InsideBounds(position)) {
    SetBehaviourState(CharacterState::Die);  // at the entry's edge or past the exit: no strip below
    return;
  }
  if (GroundNearerThan(settings.landingFloorDistance)) CompleteLanding();
  // Still too high over the strip: float on until low enough.
}

// The drift onto the lane follows a Bezier curve in the horizontal plane
// from where the approach began to the lane's start at the entry, leaving
// straight ahead and arriving along the lane; the racer banks into the turn
// and rolls level again at both ends.
void CharacterBehaviour::LandingAlingBehaviour(AirstripBehaviour& airstrip, float progress, float /*delta*/) {
  const AirstripLandingRay ray = airstrip.GetLandingDirection(landingLineIndex, true);
  const Vec3 o = ray.origin;
  const Vec3 dir = ray.direction;
  const Vec3 b = behaviourPosition;
  const std::vector<Vec2> controls = {
      Vec2(b.x, b.z),
      Vec2(b.x + 1.0f, b.z),
      Vec2(o.x - dir.x, o.z - dir.z + 1.0f),
      Vec2(o.x, o.z),
  };
  if (controls.front().y == controls.back().y) return;  // the racer's line already is its lane
  Vec2 q(0.0f), tangent(0.0f);
  MathUtils::GetBezierCurve(controls, progress, q, tangent);
  Transform& t = transform();
  Vec3 p = t.position();
  p.z = q.y;
  t.SetPosition(p);
  const float side = o.z - b.z >= 0.0f ? 1.0f : -1.0f;
  behaviourDirection.z = (1.0f - progress) * std::sin(progress * kPi) * side;
}

void CharacterBehaviour::CompleteLanding() {
  // The nose-up pitch: the signed shortest turn from the local pitch (nose
  // down positive) to level.
  const float x = transform().localEulerAngles().x;
  float r = std::fmod(-x, 360.0f);
  if (r < 0.0f) r += 360.0f;
  const float a = r > 180.0f ? r - 360.0f : r;
  touchdownPitch = a;
  touchedDown = true;
  SetBehaviourState(a < settings.landingCrashMaxAngle ? CharacterState::Celebration : CharacterState::Die);
}

// The region the racer stands on: the first region collider found in a
// small sphere around the racer's feet.
AirstripRegionType CharacterBehaviour::GetLandingRegion() const {
  constexpr float kLift = 0.25f;
  constexpr float kRadius = 0.5f;
  const Transform& t = transform();
  const Vec3 centre = t.position() + t.up() * kLift;
  for (Collider* c : Physics::OverlapSphere(centre, kRadius, settings.airstipLayerMask)) {
    if (!c || !c->gameObject().CompareTag("Airstrip")) continue;
    if (auto* region = c->gameObject().GetComponentInParent<AirstripRegion>()) return region->type;
  }
  return AirstripRegionType::Unknown;
}

namespace {
// The ground ray starts this far above the racer.
constexpr float kGroundRayRaise = 2.0f;
}  // namespace

float CharacterBehaviour::GetGroundDistance() const {
  // From 2 m above the racer straight down, far enough to find any ground
  // between it and below the level's origin.
  const Vec3 p = transform().position();
  const float length = std::fabs(p.y) + 5.0f;
  if (auto hit = Physics::Raycast(p + Vec3(0, kGroundRayRaise, 0), Vec3(0, -1, 0), length, settings.floorLayerMask))
    return hit->distance - kGroundRayRaise;
  return length;
}

// Over the strip the racer floats down for a few seconds, and all that time
// the ground is far below. The first stretch of the ground ray, a metre past
// the distance asked about, finds any ground that near; where it finds none,
// the whole ray's nearest ground is farther (or there is none, and the ray
// is longer than the distance), so the answer is no without the long ray,
// which crosses the strip, its deck and the floor.
bool CharacterBehaviour::GroundNearerThan(float distance) const {
  const Vec3 p = transform().position();
  const float length = std::fabs(p.y) + 5.0f;
  const float look = distance + kGroundRayRaise + 1.0f;
  if (look > 0.0f && look < length &&
      !Physics::Raycast(p + Vec3(0, kGroundRayRaise, 0), Vec3(0, -1, 0), look, settings.floorLayerMask))
    return false;
  return GetGroundDistance() < distance;
}

// In the air any solid contact ends the flight, except touching down on a
// graded region during the landing approach; on the ground (and once the
// race is over for the racer) contacts change nothing.
void CharacterBehaviour::OnCollisionEnter(const Collision& collision) {
  if (behaviourState != CharacterState::Flying && behaviourState != CharacterState::Landing) return;
  if (behaviourState == CharacterState::Landing && collision.gameObject && collision.gameObject->CompareTag("Airstrip") &&
      GetLandingRegion() != AirstripRegionType::Unknown) {
    CompleteLanding();
    return;
  }
  SetBehaviourState(CharacterState::Die);
}

// The water below the level: a splash, then the crash (whose own effect
// follows from the Die entry action).
void CharacterBehaviour::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Floor")) return;
  CallCrashVfx(waterCrashVfxModel);
  SetBehaviourState(CharacterState::Die);
}

}  // namespace updraft::game
