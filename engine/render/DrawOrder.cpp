/*
 * Recognises flat, level boxes and gives them a sort key measured from the eye's height.
 */
#include "engine/render/DrawOrder.h"

#include <algorithm>
#include <cmath>

namespace updraft::draw_order {

bool IsLevelSheet(const Bounds& world) {
  const float across = std::max(world.extents.x, world.extents.z);
  // The tolerance scales with the sheet: a half width of 50 allows a half height of 0.005.
  return across > 0.0f && world.extents.y <= 1e-4f * across;
}

float SheetOrder(const Bounds& sheet, Vec3 eye) { return std::abs(eye.y - sheet.center.y); }

}  // namespace updraft::draw_order
