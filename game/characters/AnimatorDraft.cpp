/*
 * Draws a random variant when an animator state is entered and writes it to a parameter, either as
 * an integer or as a fraction of the highest index. A draw of -1 leaves the parameter untouched.
 */
#include "game/characters/AnimatorDraft.h"

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"

namespace updraft::game {

void AnimatorDraft::Visit(FieldVisitor& v) {
  Field(v, "maxCount", maxCount);
  Field(v, "animationKey", animationKey);
}

int32_t AnimatorDraft::Draw() const {
  if (maxCount <= 0 || animationKey.empty()) return -1;
  return Random::Range(0, maxCount);
}

void AnimatorDraftInt::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  const int32_t k = Draw();
  if (k >= 0) animator.SetInteger(animationKey, k);
}

void AnimatorDraftFloat::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  const int32_t k = Draw();
  if (k < 0) return;
  // A single variant has nothing to spread over: it is 0.
  const float value = maxCount > 1 ? static_cast<float>(k) / static_cast<float>(maxCount - 1) : 0.0f;
  // With maxCount 5, a draw of 3 writes 3 / 4 = 0.75 and a draw of 4 writes 1.
  animator.SetFloat(animationKey, value);
}

void RegisterAnimatorDrafts() {
  AnimatorHooks::Register<AnimatorDraftInt>();
  AnimatorHooks::Register<AnimatorDraftFloat>();
}

}  // namespace updraft::game
