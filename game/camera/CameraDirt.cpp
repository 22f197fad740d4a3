/*
 * Relays a static on/off request through an event to each enabled component's own emitter, with
 * the TimeManager sending the later off.
 */
#include "game/camera/CameraDirt.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/TimeManager.h"

namespace updraft::game {

Event<bool> CameraDirt::OnChangeState;

namespace {
StaticReset reset_([] { CameraDirt::OnChangeState.Clear(); });
}  // namespace

void CameraDirt::ApplyEffect(float delay) {
  SetState(true);
  // Registered after switching on: with a delay of 0 the clean-up comes at once, and the reverse
  // order would leave the dirt showing.
  TimeManager::RegisterCallback(kCallbackKey, [] { SetState(false); }, delay);
}

void CameraDirt::SetState(bool state) { OnChangeState.Raise(state); }

void CameraDirt::SetBehaviour(bool state) {
  if (!particle_) return;
  particle_->emission.enabled = state;
  if (state) particle_->Play();
}

void CameraDirt::OnEnable() {
  // Fetched before subscribing, as SetBehaviour ignores requests while there is no emitter.
  particle_ = GetComponent<ParticleSystem>();
  if (!particle_) Log::Error("CameraDirt on '{}' has no particle effect", gameObject().name);
  OnChangeState.Subscribe(this, &CameraDirt::SetBehaviour);
}

void CameraDirt::OnDisable() { OnChangeState.Unsubscribe(this, &CameraDirt::SetBehaviour); }

}  // namespace updraft::game
