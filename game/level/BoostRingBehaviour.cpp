/*
 * Starts the racer's boost when the ring is taken, plays the effect and tints the ring. The
 * untinted colour is kept in lineColor_, so that Initialize, which the base class calls on every
 * enable, can put it back.
 */
#include "game/level/BoostRingBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void BoostRingBehaviour::Visit(FieldVisitor& v) {
  Field(v, "mesh", mesh);
  Field(v, "particle", particle);
  Field(v, "takenColor", takenColor);
  Field(v, "takenBlend", takenBlend);
}

void BoostRingBehaviour::Initialize() {
  // Enabled again: back to its line colour.
  if (tinted_) SetColor(lineColor_);
  tinted_ = false;
}

void BoostRingBehaviour::CharacterCollect(CharacterBehaviour& character) {
  character.SetBoostActive(true);
  ShowEffect(particle.get());
  if (takenBlend > 0.0f) {
    const Color line = GetColor();
    SetColor(glm::mix(line, takenColor, takenBlend));
    // SetColor has just stored the blended colour in lineColor_, so the line colour read
    // beforehand is written back. Without this a ring enabled again would keep its tint.
    lineColor_ = line;
    tinted_ = true;
  }
}

void BoostRingBehaviour::DisableVfx() {
  if (ParticleSystem* p = particle.get()) p->gameObject().SetActive(false);
}

void BoostRingBehaviour::SetColor(const Color& color) {
  MeshRenderer* renderer = mesh.get();
  if (!renderer || renderer->materialCount() == 0) return;
  if (Material* material = renderer->material()) material->SetColor(kColorProperty, color);
  lineColor_ = color;
}

Color BoostRingBehaviour::GetColor() const {
  MeshRenderer* renderer = mesh.get();
  const Material* material = renderer ? renderer->sharedMaterial() : nullptr;
  // SetColor writes to the ring's own material, so once there is one the shared material no longer
  // tells the ring's colour.
  if (renderer && renderer->HasOwnMaterial()) material = renderer->material();
  return material && material->HasColor(kColorProperty) ? material->GetColor(kColorProperty) : Color(1.0f);
}

void BoostRingBehaviour::SetShadow(bool state) {
  if (MeshRenderer* renderer = mesh.get()) renderer->castShadows = state;
}

}  // namespace updraft::game
