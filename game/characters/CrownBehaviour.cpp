#include "game/characters/CrownBehaviour.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/render/RenderSystem.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

namespace {
// The shortest rotation that turns unit vector `from` onto direction `to`.
Quat ShortestRotation(Vec3 from, Vec3 to) {
  to = glm::normalize(to);
  const float c = glm::dot(from, to);
  if (c < -0.9999f) {
    // Opposite: half a turn about any axis across `from`.
    Vec3 axis = glm::cross(from, Vec3(1, 0, 0));
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(from, Vec3(0, 0, 1));
    return glm::angleAxis(math::kPi, glm::normalize(axis));
  }
  const Vec3 axis = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + c, axis.x, axis.y, axis.z));
}
}  // namespace

void CrownBehaviour::Visit(FieldVisitor& v) {
  Field(v, "character", character);
  Field(v, "animator", animator);
  Field(v, "gliderPivot", gliderPivot);
  Field(v, "gliderOffset", gliderOffset);
  Field(v, "gliderScale", gliderScale);
  Field(v, "characterPivot", characterPivot);
  Field(v, "characterOffset", characterOffset);
  Field(v, "characterScale", characterScale);
  Field(v, "scaleSpeed", scaleSpeed);
  Field(v, "offsetSpeed", offsetSpeed);
  Field(v, "staticRotation", staticRotation);
}

// Takes effect only when the crown was authored switched off.
void CrownBehaviour::Awake() { SetActive(true); }

void CrownBehaviour::OnDestroy() {
  if (auto* wearer = character.get()) wearer->OnChangeBehaviour.UnsubscribeAll(this);
}

void CrownBehaviour::SetActive(bool state) {
  if (state == enabled()) return;
  CharacterBehaviour* wearer = character.get();
  if (state) {
    if (wearer) {
      CheckCharacterState(wearer->behaviourState);
      if (!subscribed_) wearer->OnChangeBehaviour.Subscribe(this, &CrownBehaviour::CheckCharacterState);
      subscribed_ = true;
    }
  } else if (wearer) {
    wearer->OnChangeBehaviour.UnsubscribeAll(this);
    subscribed_ = false;
  }
  SetEnabled(state);
  FollowDrawing();
  if (auto* a = animator.get()) a->SetBool("Enable", state);
  if (wearer && wearer->lineIndex == 0) Log::Info("Set Crown => {}", state ? "True" : "False");
}

void CrownBehaviour::CheckCharacterState(CharacterState state) {
  switch (state) {
    case CharacterState::Die: SetActive(false); break;  // the crown goes with a crashed racer
    case CharacterState::Celebration:
      targetPivot = characterPivot;
      targetOffset = characterOffset;
      targetScale = characterScale;
      staticRotation = false;
      break;
    default:
      targetPivot = gliderPivot;
      targetOffset = gliderOffset;
      targetScale = gliderScale;
      staticRotation = true;
      break;
  }
}

Transform& CrownBehaviour::Pivot() const {
  if (Transform* t = targetPivot.get()) return *t;
  if (Transform* parent = transform().parent()) return *parent;
  return transform();
}

// The model is only ever drawn: a run that draws nothing poses it only if
// something asks. Followed every frame the crown is on, and when it is shown
// or hidden (a hidden crown's animator still plays its hiding).
void CrownBehaviour::FollowDrawing() {
  if (Animator* a = animator.get()) a->SetPoseOnDemand(!RenderSystem::effectsStepped());
}

void CrownBehaviour::LateUpdate() {
  FollowDrawing();
  if (!RenderSystem::effectsStepped()) return;  // only seen: a run that draws nothing skips it
  const float dt = Time::deltaTime();
  offset = math::Lerp(offset, targetOffset, offsetSpeed * dt);
  const Transform& pivot = Pivot();
  const Vec3 d = math::Rotate(pivot.rotation(), offset);
  Transform& t = transform();
  t.SetPosition(pivot.position() + d);
  if (staticRotation) {
    t.SetRotation(Quat(1, 0, 0, 0));
  } else if (glm::dot(d, d) > math::kEpsilonNormal) {
    // Stands on the line from the pivot through the crown.
    t.SetRotation(ShortestRotation(Vec3(0, 1, 0), d));
  }
  // With no offset there is no line to stand on: the rotation stays.
  const float s = math::Lerp(t.localScale().x, targetScale, scaleSpeed * dt);
  t.SetLocalScale(Vec3(s));
}

}  // namespace updraft::game
