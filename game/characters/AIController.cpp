#include "game/characters/AIController.h"

#include "engine/core/Time.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"

namespace updraft::game {

void AIController::Initialize(CharacterBehaviour* racer, const LevelAIData& aiData, int32_t line) {
  if (!racer) {
    Disable();
    return;
  }
  reactions = aiData.rectionDatas;
  lineIndex = line;
  character = racer;
  SetEnabled(true);
  racer->OnChangeBehaviour.Subscribe(this, &AIController::ChangeCharacterBehaviour);
}

void AIController::Disable() {
  SetEnabled(false);
  if (auto* c = character.get()) c->OnChangeBehaviour.UnsubscribeAll(this);
}

void AIController::OnDestroy() {
  if (auto* c = character.get()) c->OnChangeBehaviour.UnsubscribeAll(this);
}

void AIController::ChangeCharacterBehaviour(CharacterState) {}

void AIController::Update() { Behaviour(Time::deltaTime()); }

void AIController::Behaviour(float delta) {
  CharacterBehaviour* racer = character.get();
  if (!racer) {
    Disable();
    return;
  }
  switch (racer->behaviourState) {
    case CharacterState::Idle:
    case CharacterState::Running: CheckToFlying(delta); break;
    case CharacterState::Flying:
    case CharacterState::Landing: FlyingBehaviour(delta); break;
    default: break;
  }
}

// Rivals wait as long as the user's racer waits and run as soon as it runs.
void AIController::CheckToFlying(float) {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* userRacer = user ? user->character.get() : nullptr;
  if (!userRacer) return;
  CharacterBehaviour& racer = *character;
  if (userRacer->behaviourState != CharacterState::Idle) {
    if (racer.behaviourState != CharacterState::Running) racer.SetBehaviourState(CharacterState::Running);
  } else if (racer.behaviourState != CharacterState::Idle) {
    racer.SetBehaviourState(CharacterState::Idle);
  }
}

}  // namespace updraft::game
