#pragma once
// Inside the physics module: the layer collision matrix, row per layer.
#include "engine/core/Layers.h"

namespace updraft::physics_detail {
// 32 masks; loads the project settings on first use after a reset.
const LayerMask* LayerMatrix();
inline bool LayersTouch(const LayerMask* m, int a, int b) {
  return a >= 0 && a < 32 && b >= 0 && b < 32 && (m[a] & (1u << b)) != 0;
}
}  // namespace updraft::physics_detail
