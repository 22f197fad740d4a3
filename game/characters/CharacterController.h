#pragma once
// The user's finger on the user's racer: tap to start the run, hold to climb,
// lift to dive. Rebinds the press and release whenever the racer changes state.
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"
#include "game/characters/InputController.h"

namespace updraft::game {

class CharacterBehaviour;

class CharacterController : public InputController {
  UPDRAFT_COMPONENT(CharacterController)

 public:
  Ref<CharacterBehaviour> character;

  void Initialize(CharacterBehaviour* character);
  void Disable();
  void ChangeCharacterBehaviour(CharacterState toBehaviour);

  void OnDestroy() override;

 protected:
  void OnUpdate(float deltaTime) override;
};

}  // namespace updraft::game
