// The racer's coin count, its player colour and its crash effects.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/CharacterBehaviour.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace updraft::game {

void CharacterBehaviour::Coins(int32_t value) {
  // Coins(-3) stores 0, and listeners receive this clamped count. They are called even when the
  // count has not changed.
  coinsCount = std::max(0, value);
  OnChangeCoins.Raise(coinsCount);
}

void CharacterBehaviour::SetColor(const Color& color) {
  for (auto& mesh : coloredMesh) {
    MeshRenderer* renderer = mesh.get();
    // Meshes that are gone or have no material are skipped, and the rest still take the colour.
    if (!renderer || renderer->materialCount() == 0) continue;
    if (Material* material = renderer->material()) material->color = color;
  }
}

void CharacterBehaviour::CallCrashVfx(const Ref<GameObject>& model) {
  if (auto* m = model.get()) {
    // Uses the racer's position but the model's own rotation, so the racer's pitch does not tilt
    // the effect.
    gameObject().scene().Instantiate(*m, transform().position(), m->transform().rotation(), nullptr);
  }
}

}  // namespace updraft::game
