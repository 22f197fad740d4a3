/*
 * Turns trigger contacts into a single CharacterCollect call per enable. OnEnable rearms the
 * object, OnTriggerEnter filters by tag and then by racer, and derived classes do the rest, using
 * ShowEffect for a particle effect that hides itself.
 */
#include "game/level/CollectableBehaviour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

std::vector<std::string> CollectableBehaviour::characterTags{"Player"};

namespace {
StaticReset reset_([] { CollectableBehaviour::characterTags = {"Player"}; });

// DisableVfx is protected, so this free function cannot call it; the caller passes a lambda made
// inside the class instead.
Routine HideAfter(CollectableBehaviour* owner, float seconds, void (*hide)(CollectableBehaviour*)) {
  co_await WaitForSeconds{seconds};
  hide(owner);
}
}  // namespace

CharacterBehaviour* FindCharacter(Collider& collider) { return collider.GetComponentInParent<CharacterBehaviour>(); }

void CollectableBehaviour::OnEnable() {
  hasCollected = false;
  Initialize();
}

void CollectableBehaviour::OnTriggerEnter(Collider& other) {
  if (hasCollected) return;
  const std::string& tag = other.gameObject().tag;
  if (std::find(characterTags.begin(), characterTags.end(), tag) == characterTags.end()) return;
  CharacterBehaviour* character = FindCharacter(other);
  if (!character) return;
  // Set before the call, so a contact raised while the racer is collecting already finds the
  // object taken.
  hasCollected = true;
  CharacterCollect(*character);
}

void CollectableBehaviour::Disable() { gameObject().scene().Destroy(&gameObject()); }

void CollectableBehaviour::ShowEffect(ParticleSystem* particle) {
  if (!particle) return;
  particle->gameObject().SetActive(true);
  particle->Play();
  StartRoutine(HideAfter(this, particle->main.duration, [](CollectableBehaviour* c) { c->DisableVfx(); }));
}

}  // namespace updraft::game
