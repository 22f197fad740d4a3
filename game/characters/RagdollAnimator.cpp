/*
 * Blends a body's bones from stored world rotations to the animator's pose, a little further each
 * frame. CrossFadeAnimation stores the bones and opens the time window, LateUpdate turns the clock
 * into a fraction of it, and StopBlend switches the component off and calls back.
 */
#include "game/characters/RagdollAnimator.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/characters/CharacterRagdoll.h"

namespace updraft::game {

Animator* RagdollAnimator::FindAnimator() {
  if (!animator) animator = GetComponent<Animator>();
  return animator.get();
}

void RagdollAnimator::SetAnimatorActive(bool state) {
  if (Animator* a = FindAnimator()) a->SetEnabled(state);
}

void RagdollAnimator::CrossFadeAnimation(float duration, CharacterRagdoll& ragdoll, std::function<void()> endCallback) {
  SetEnabled(true);
  startTime = Time::time();
  endTime = startTime + duration;
  blendCallback = std::move(endCallback);
  // Captured before the animator is switched on, so the list holds the fallen pose.
  ragdollParts = GetRagdollParts(ragdoll.transform());
  SetAnimatorActive(true);
}

std::vector<RagdollPartData> RagdollAnimator::GetRagdollParts(Transform& root) {
  std::vector<RagdollPartData> parts;
  auto capture = [&parts](auto& self, Transform& t) -> void {
    Animator::SyncPoseOf(t);
    parts.push_back({&t, t.position(), t.rotation()});
    for (Transform* child : t.children())
      if (child->gameObject().activeSelf()) self(self, *child);
  };
  capture(capture, root);
  return parts;
}

// Runs after the animator has posed the body for this frame.
void RagdollAnimator::LateUpdate() {
  // A window from 10 to 12 gives 0.25 at 10.5. With a duration of 0 this test fails at once, so
  // the division never meets a zero width.
  if (Time::time() < endTime) {
    UpdateBlendAnimation((Time::time() - startTime) / (endTime - startTime));
  } else {
    StopBlend();
  }
}

void RagdollAnimator::UpdateBlendAnimation(float t) {
  t = math::Clamp01(t);
  // Read every animated rotation before writing any: a parent's write would
  // turn its children's.
  std::vector<Quat> animated(ragdollParts.size());
  for (size_t i = 0; i < ragdollParts.size(); ++i)
    if (Transform* bone = ragdollParts[i].transform.get()) {
      Animator::SyncPoseOf(*bone);
      animated[i] = bone->rotation();
    }
  // Parents precede their children in the list, so a child's world rotation is written last and
  // stays.
  for (size_t i = 0; i < ragdollParts.size(); ++i)
    if (Transform* bone = ragdollParts[i].transform.get())
      bone->SetRotation(math::Slerp(ragdollParts[i].storeRotation, animated[i], t));
}

void RagdollAnimator::StopBlend() {
  SetEnabled(false);
  // Moved out and cleared before the call, so the callback can start another cross-fade without
  // losing its new data.
  auto callback = std::move(blendCallback);
  blendCallback = nullptr;
  ragdollParts.clear();
  if (callback) callback();
}

}  // namespace updraft::game
