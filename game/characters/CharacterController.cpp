/*
 * Turns the user's input into the racer's two controls: starting the run and requesting a climb.
 * The callbacks are replaced on each state change of the racer, so what a press does depends on
 * the state.
 */
#include "game/characters/CharacterController.h"

#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CharacterController::Initialize(CharacterBehaviour* target) {
  if (!target) {
    SetEnabled(false);
    return;
  }
  // Has to be set before ChangeCharacterBehaviour, which copies it into the callbacks. That direct
  // call handles the state the racer is already in, since the subscription reports only later
  // changes.
  character = target;
  SetEnabled(true);
  ChangeCharacterBehaviour(target->behaviourState);
  target->OnChangeBehaviour.Subscribe(this, &CharacterController::ChangeCharacterBehaviour);
}

void CharacterController::Disable() { SetEnabled(false); }

void CharacterController::ChangeCharacterBehaviour(CharacterState toBehaviour) {
  // The callbacks look the racer up when they run: it may be gone by then.
  Ref<CharacterBehaviour> racer = character;
  auto climb = [racer] {
    if (racer) racer->flyingUpper = true;
  };
  auto dive = [racer] {
    if (racer) racer->flyingUpper = false;
  };
  switch (toBehaviour) {
    case CharacterState::Idle:
      SetInput(
          [racer] {
            if (racer) racer->SetBehaviourState(CharacterState::Running);
          },
          nullptr, nullptr);
      break;
    case CharacterState::Running:
    case CharacterState::TakeOff:
      // Input does nothing from the start of the run until Flying.
      UpdateInput(nullptr, nullptr, nullptr);
      break;
    case CharacterState::Flying:
      // A finger still down from the run climbs from the first flying frame.
      if (overInput && racer) racer->flyingUpper = true;
      UpdateInput(climb, nullptr, dive);
      break;
    case CharacterState::Landing:
      UpdateInput(climb, nullptr, dive);
      break;
    case CharacterState::Die:
    case CharacterState::Celebration:
      CleanInput();
      break;
  }
}

void CharacterController::OnUpdate(float) {
  // Switches the controller off once its racer no longer exists.
  if (!character) Disable();
}

void CharacterController::OnDestroy() {
  if (auto* c = character.get()) c->OnChangeBehaviour.UnsubscribeAll(this);
}

}  // namespace updraft::game
