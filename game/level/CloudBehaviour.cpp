/*
 * Flips the racer's controls on touch and leaves a timed callback to flip them back. The callback
 * is held by TimeManager under a key for the line, not by this cloud.
 */
#include "game/level/CloudBehaviour.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/TimeManager.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

void CloudBehaviour::Visit(FieldVisitor& v) {
  ObstacleBehaviour::Visit(v);
  Field(v, "trigger", trigger);
}

std::string CloudBehaviour::InverseControllerKey(int32_t lineIndex) {
  return fmt::format("Character Inverse Controller {}", lineIndex);
}

void CloudBehaviour::Initialize() {
  ObstacleBehaviour::Initialize();
  SetBehaviour(false);
}

void CloudBehaviour::SetBehaviour(bool state) {
  if (Collider* t = trigger.get()) t->gameObject().SetActive(!state);
}

void CloudBehaviour::TouchTarget(CharacterBehaviour& character) {
  character.inverseFlying = true;
  // The callback fires later, when the racer may be gone, so it holds a Ref and checks it instead
  // of keeping a bare pointer.
  Ref<CharacterBehaviour> racer = &character;
  TimeManager::RegisterCallback(
      InverseControllerKey(lineIndex),
      [racer] {
        if (CharacterBehaviour* c = racer.get()) c->inverseFlying = false;
      },
      LevelManager::Settings().obstacleSettings.cloudEffeectTime);
  SetBehaviour(true);
}

}  // namespace updraft::game
