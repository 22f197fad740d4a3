/*
 * Follows the racer's state events: running and take-off drive the race body, a crash switches its
 * animator off, and a celebration swaps it for the pose body. Start subscribes once, and OnDestroy
 * removes the subscription if the racer still exists.
 */
#include "game/characters/CharacterAnimator.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/io/Fields.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

std::function<int32_t(int32_t)> CharacterAnimator::placingOf;

void CharacterAnimator::Visit(FieldVisitor& v) {
  Field(v, "character", character);
  Field(v, "animator", animator);
  Field(v, "gameoverAnimator", gameoverAnimator);
  Field(v, "celebrationRegion", celebrationRegion);
}

void CharacterAnimator::Awake() {
  // A racer on the same object replaces the authored reference; otherwise the authored one stays.
  if (auto* own = GetComponent<CharacterBehaviour>()) character = own;
}

// Subscribed at Start, after the racer's Initialize: the racer's own physics
// and entry actions then run before the body's animation follows them.
void CharacterAnimator::Start() {
  if (subscribed_) return;
  if (auto* racer = character.get()) {
    racer->OnChangeBehaviour.Subscribe(this, &CharacterAnimator::UpdateBehaviour);
    subscribed_ = true;
  }
}

void CharacterAnimator::OnDestroy() {
  if (auto* racer = character.get()) racer->OnChangeBehaviour.UnsubscribeAll(this);
}

void CharacterAnimator::UpdateBehaviour(CharacterState behaviour) {
  Animator* body = animator.get();
  // ShowGameoverPose relies on this check, as it uses animator without testing it again. Without a
  // race body the pose is not shown either.
  if (!body) return;
  switch (behaviour) {
    case CharacterState::Idle: body->SetBool("Running", false); break;
    case CharacterState::Running: body->SetBool("Running", true); break;
    case CharacterState::TakeOff: body->SetTrigger("Flying"); break;
    case CharacterState::Flying:
    case CharacterState::Landing: break;
    case CharacterState::Die: body->SetEnabled(false); break;  // the ragdoll takes over
    case CharacterState::Celebration: ShowGameoverPose(); break;
  }
}

void CharacterAnimator::ShowGameoverPose() {
  animator->gameObject().SetActive(false);
  Animator* pose = gameoverAnimator.get();
  if (!pose) return;
  pose->gameObject().SetActive(true);
  const CharacterBehaviour* racer = character.get();
  if (!racer) return;
  // Compares by enum order: a landing in celebrationRegion or a region of higher value celebrates.
  const bool celebrate = static_cast<int32_t>(racer->GetLandingRegion()) >= static_cast<int32_t>(celebrationRegion);
  pose->SetBool("Celebrate", celebrate);
  // Only placing 0 is a victory; while placingOf is not wired in, the result is false.
  pose->SetBool("Victory", placingOf && placingOf(racer->lineIndex) == 0);
}

}  // namespace updraft::game
