/*
 * Scales each emitter's rate by the boost progress the racer raises through OnUpdateBoost, from
 * enable to disable.
 */
#include "game/characters/BoostJetBehaviour.h"

#include "engine/io/Fields.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void BoostJetParticle::Visit(FieldVisitor& v) {
  Field(v, "particle", particle);
  Field(v, "maxParticleEmission", maxParticleEmission);
  Field(v, "isOverDistance", isOverDistance);
}

void BoostJetParticle::SetProgress(float progress) const {
  ParticleSystem* p = particle.get();
  if (!p) return;
  const float rate = maxParticleEmission * progress;
  // Both rates are written each time, so only one is ever in use: a maximum of 40 at progress 0.5
  // gives 20 in the chosen rate and 0 in the other.
  p->emission.rateOverTime = isOverDistance ? 0.0f : rate;
  p->emission.rateOverDistance = isOverDistance ? rate : 0.0f;
}

void BoostJetBehaviour::Visit(FieldVisitor& v) {
  Field(v, "targetBehaviour", targetBehaviour);
  Field(v, "particles", particles);
}

void BoostJetBehaviour::OnEnable() {
  CharacterBehaviour* racer = targetBehaviour.get();
  if (!racer) return;
  // Shows the current progress at once instead of waiting for the next event.
  UpdateBehaviour(racer->BoostProgress());
  subscription_ = racer->OnUpdateBoost.Subscribe(this, &BoostJetBehaviour::UpdateBehaviour);
  // Remembers the racer actually subscribed to, so OnDisable finds it even if targetBehaviour has
  // changed since.
  subscribedTo_ = racer;
}

void BoostJetBehaviour::OnDisable() {
  if (auto* racer = subscribedTo_.get(); racer && subscription_) racer->OnUpdateBoost.Unsubscribe(subscription_);
  subscription_ = 0;
  subscribedTo_ = nullptr;
}

void BoostJetBehaviour::UpdateBehaviour(float progress) {
  for (const BoostJetParticle& p : particles) p.SetProgress(progress);
}

}  // namespace updraft::game
