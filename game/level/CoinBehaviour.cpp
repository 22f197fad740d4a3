#include "game/level/CoinBehaviour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterRagdoll.h"

namespace updraft::game {

void CoinBehaviour::Visit(FieldVisitor& v) {
  Field(v, "mesh", mesh);
  Field(v, "particle", particle);
  Field(v, "value", value);
  Field(v, "rotateSpeed", rotateSpeed);
  Field(v, "characterFollowSpeed", characterFollowSpeed);
  Field(v, "characterCollectDistance", characterCollectDistance);
}

Vec3 CoinBehaviour::FollowTarget() const {
  CharacterBehaviour* target = collectTarget.get();
  if (!target) return transform().position();
  if (CharacterRagdoll* body = target->characterBody.get()) return body->Hips().position();
  return target->transform().position();
}

void CoinBehaviour::CharacterCollect(CharacterBehaviour& character) {
  SetUpdates(true);  // on its way to the racer from this frame on
  collectTarget = &character;
  stateSubscription_ = character.OnChangeBehaviour.Subscribe(this, &CoinBehaviour::CheckCharacterBehaviour);
  characterOffset = transform().position() - FollowTarget();
  ShowEffect(particle.get());
}

void CoinBehaviour::DisableVfx() {
  if (ParticleSystem* p = particle.get()) p->gameObject().SetActive(false);
}

void CoinBehaviour::Update() {
  const float dt = Time::deltaTime();
  // The spin is only seen: a run that draws nothing (the simulator's races)
  // leaves the mesh still.
  const bool seen = RenderSystem::effectsStepped();
  if (MeshRenderer* m = mesh.get(); m && seen) {
    Transform& t = m->transform();
    t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(rotateSpeed * dt), Vec3(0, 1, 0)));
  }
  if (!hasCollected || registered_) {
    // Unseen and waiting (or done): nothing to do each frame until a racer
    // touches it, which turns its updates back on.
    if (!seen) SetUpdates(false);
    return;
  }
  CharacterBehaviour* target = collectTarget.get();
  if (!target) return;  // its racer is gone: the coin stays where it is
  const float t = std::clamp(characterFollowSpeed * dt, 0.0f, 1.0f);
  characterOffset *= 1.0f - t;
  transform().SetPosition(FollowTarget() + characterOffset);
  if (glm::length(characterOffset) < characterCollectDistance) RegisterCoinToCharacter(*target);
}

void CoinBehaviour::CheckCharacterBehaviour(CharacterState state) {
  if (state != CharacterState::Die && state != CharacterState::Celebration) return;
  if (CharacterBehaviour* target = collectTarget.get()) RegisterCoinToCharacter(*target);
}

void CoinBehaviour::RegisterCoinToCharacter(CharacterBehaviour& character) {
  if (registered_) return;  // credited once, however it arrives
  registered_ = true;
  character.Coins(character.Coins() + value);
  Disable();
}

void CoinBehaviour::Disable() {
  if (CharacterBehaviour* target = collectTarget.get()) target->OnChangeBehaviour.Unsubscribe(stateSubscription_);
  stateSubscription_ = 0;
  CollectableBehaviour::Disable();
}

void CoinBehaviour::RegisterCoinsInFlight(CharacterBehaviour& character) {
  for (CoinBehaviour* coin : character.gameObject().scene().FindObjectsOfType<CoinBehaviour>())
    if (coin->hasCollected && coin->collectTarget.get() == &character) coin->RegisterCoinToCharacter(character);
}

}  // namespace updraft::game
