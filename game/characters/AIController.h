#pragma once
// A rival's pilot: starts the run with the user's racer and, in the air,
// sets or clears its racer's climb request.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"
#include "game/level/LevelAIData.h"

namespace updraft::game {

class CharacterBehaviour;

class AIController : public Component {
  UPDRAFT_COMPONENT(AIController)

 public:
  int32_t lineIndex = 0;
  Ref<CharacterBehaviour> character;
  std::vector<AIRectionData> reactions;  // the level's reaction table
  float reactionTime = 0.0f;
  bool inputState = false;

  void Initialize(CharacterBehaviour* character, const LevelAIData& aiData, int32_t lineIndex);
  void Disable();
  void Update() override;
  void OnDestroy() override;

 private:
  void ChangeCharacterBehaviour(CharacterState toBehaviour);
  void Behaviour(float delta);
  void CheckToFlying(float delta);
  void FlyingBehaviour(float delta) {}
};

}  // namespace updraft::game
