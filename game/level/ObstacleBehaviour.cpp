#include "game/level/ObstacleBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/CollectableBehaviour.h"

namespace updraft::game {

void ObstacleBehaviour::Visit(FieldVisitor& v) { Field(v, "lineIndex", lineIndex); }

void ObstacleBehaviour::OnTriggerEnter(Collider& other) {
  if (!searchingTarget) return;
  if (other.gameObject().tag != "Player") return;
  CharacterBehaviour* character = FindCharacter(other);
  if (!character) return;
  auto entry = GameplayManager::GetPlayerData(lineIndex);
  if (!entry || entry->character.get() != character) return;  // another line's racer
  searchingTarget = false;
  TouchTarget(*character);
}

void ObstacleBehaviour::Destroy() { gameObject().scene().Destroy(&gameObject()); }

void ObstacleTrigger::OnTriggerEnter(Collider& other) {
  // The obstacle's own object gets the contact directly when the trigger is
  // on it; only pass on from a child.
  Transform* parent = transform().parent();
  if (!parent) return;
  if (auto* obstacle = parent->gameObject().GetComponentInParent<ObstacleBehaviour>()) obstacle->OnChildTriggerEnter(other);
}

}  // namespace updraft::game
