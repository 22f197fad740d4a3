#pragma once
// A timed cross-fade of a body from a captured pose (a ragdoll where it fell)
// back to what its animation state machine says. Sits next to the animator.
// Nothing in a race starts one; content may, to stand a fallen body back up.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {
class Animator;
class Transform;
}  // namespace updraft

namespace updraft::game {

class CharacterRagdoll;

// One captured bone: where it was in the world when the pose was taken.
struct RagdollPartData {
  Ref<Transform> transform;
  Vec3 storePosition{0.0f};
  Quat storeRotation{1, 0, 0, 0};
};

class RagdollAnimator : public Component {
  UPDRAFT_COMPONENT(RagdollAnimator)

 public:
  Ref<Animator> animator;  // the one on this object, looked up on first use
  float startTime = 0.0f;  // the cross-fade window, in game time
  float endTime = 0.0f;
  std::function<void()> blendCallback;  // run once when the cross-fade ends
  std::vector<RagdollPartData> ragdollParts;

  // Starts fading from the ragdoll's current pose to the animation over
  // `duration` seconds.
  void CrossFadeAnimation(float duration, CharacterRagdoll& ragdoll, std::function<void()> endCallback);
  void StopBlend();
  void SetAnimatorActive(bool state);
  // The root and every active object below it, depth first, as they are now.
  static std::vector<RagdollPartData> GetRagdollParts(Transform& root);
  // t = 0 shows the captured pose, t = 1 the animation alone.
  void UpdateBlendAnimation(float t);

  void LateUpdate() override;

 private:
  Animator* FindAnimator();
};

}  // namespace updraft::game
