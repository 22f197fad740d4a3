/*
 * Rebuilds the hill column by column under this object: a cell's distance from the centre sets the
 * range its stack height is drawn from.
 */
#include "game/level/MakeMontain.h"

#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"

namespace updraft::game {

void MakeMontain::Visit(FieldVisitor& v) {
  Field(v, "groundSize", groundSize);
  Field(v, "dirt", dirt);
  Field(v, "grass", grass);
  Field(v, "lenght", lenght);
  Field(v, "height", height);
  Field(v, "seed", seed);
}

void MakeMontain::Rebuild() {
  Transform& self = transform();
  // Clearing comes before the template check, so a rebuild with a template missing leaves no hill.
  gameObject().scene().DestroyChildren(&gameObject());
  GameObject* dirtModel = dirt.get();
  GameObject* grassModel = grass.get();
  if (!dirtModel || !grassModel) return;
  // Seeded afresh on each rebuild, so unchanged fields give the same hill again.
  std::mt19937 rng(static_cast<uint32_t>(seed));
  const float r = static_cast<float>(lenght) * 0.5f;
  const float q = groundSize * 0.25f;
  for (int i = 0; i < lenght; ++i)
    for (int j = 0; j < lenght; ++j) {
      const float di = r - static_cast<float>(i), dj = r - static_cast<float>(j);
      const float d = std::sqrt(di * di + dj * dj);
      // Row 0 and column 0 lie at least r from the centre, so they stay empty.
      if (!(d < r)) continue;
      const float k = 1.0f - d / r;
      const float s = std::sin(k * math::kPi * 0.5f);
      std::uniform_real_distribution<float> draw(k * s * static_cast<float>(height), s * static_cast<float>(height));
      // With lenght 8 and height 4, the centre cell gets 4 blocks; a cell 2 away has k 0.5 and s
      // 0.71, draws between 1.41 and 2.83, and gets 2 or 3.
      const int c = static_cast<int>(std::ceil(draw(rng)));
      for (int l = 1; l <= c; ++l) {
        GameObject* go = gameObject().scene().Instantiate(l == c ? *grassModel : *dirtModel, &self);
        if (!go) continue;
        go->transform().SetLocalPosition(Vec3((static_cast<float>(i) - r + q) * groundSize,
                                              (static_cast<float>(l) - q) * groundSize,
                                              (static_cast<float>(j) - r + q) * groundSize));
      }
    }
}

}  // namespace updraft::game
