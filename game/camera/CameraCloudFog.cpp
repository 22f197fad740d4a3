/*
 * Polls the racer bound by the CameraBehaviour and passes one on/off answer to SetFog, which
 * drives the emitters.
 */
#include "game/camera/CameraCloudFog.h"

#include "engine/io/Fields.h"
#include "engine/render/ParticleSystem.h"
#include "game/camera/CameraBehaviour.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CameraCloudFog::Visit(FieldVisitor& v) {
  Field(v, "cameraBehaviour", cameraBehaviour);
  Field(v, "particles", particles);
  Field(v, "activeFog", activeFog);
}

// Forced, because activeFog may already read false while the emitters are set to emit; an unforced
// call would leave them on.
void CameraCloudFog::Awake() { SetFog(false, true); }

void CameraCloudFog::Update() {
  CharacterBehaviour* racer = cameraBehaviour ? cameraBehaviour->targetCharacter.get() : nullptr;
  const bool flying = racer && !racer->IsDestroyed() && racer->behaviourState == CharacterState::Flying;
  // The flying test comes first, so a missing racer is never asked for its height.
  SetFog(flying && racer->IsOverHeight(), false);
}

void CameraCloudFog::SetFog(bool state, bool forced) {
  if (!forced && state == activeFog) return;
  activeFog = state;
  for (const Ref<ParticleSystem>& particle : particles) {
    if (!particle) continue;
    particle->emission.enabled = state;
    if (state) particle->Play();
  }
}

}  // namespace updraft::game
