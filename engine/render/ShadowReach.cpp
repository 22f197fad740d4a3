/*
 * Finds out whether a caster's shadow can fall on a surface, using rectangles and depth spans in
 * the light's view. Reset sets the map size and empties a 16 x 16 grid, AddCaster then lists each
 * caster in the cells it covers, and Reached tests just the casters in the cells under a surface.
 * All casters must be added before the first Reached call that should see them.
 */
#include "engine/render/ShadowReach.h"

#include <algorithm>
#include <limits>

namespace updraft {

ShadowReach::Footprint ShadowReach::Of(const Bounds& box, const Mat4& lightView) {
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  const Vec3 a = box.min(), b = box.max();
  // The bits of i pick the corner: i = 5 takes b.x, a.y, b.z.
  for (int i = 0; i < 8; ++i) {
    Vec3 corner((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
    Vec3 v = Vec3(lightView * Vec4(corner, 1.0f));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // The light looks along -z, so the largest z is nearest: z from -12 to -4 gives depths 4 to 12.
  return {Vec2(lo), Vec2(hi), -hi.z, -lo.z};
}

void ShadowReach::Reset(Vec2 halfSize) {
  // The floor keeps CellRange from dividing by zero.
  half_ = glm::max(halfSize, Vec2(1e-3f));
  casters_.clear();
  for (auto& c : cells_) c.clear();
}

// The cells a footprint covers; false when it lies wholly off the map.
bool ShadowReach::CellRange(const Footprint& f, int& x0, int& y0, int& x1, int& y1) const {
  if (f.hi.x < -half_.x || f.lo.x > half_.x || f.hi.y < -half_.y || f.lo.y > half_.y) return false;
  // With half = 8 a cell is 1 wide: -8 falls in cell 0, 0 in cell 8, and 8 would give 16, clamped
  // to 15.
  auto cell = [](float v, float half) {
    return std::clamp(static_cast<int>((v + half) / (2 * half) * kCells), 0, kCells - 1);
  };
  x0 = cell(f.lo.x, half_.x);
  x1 = cell(f.hi.x, half_.x);
  y0 = cell(f.lo.y, half_.y);
  y1 = cell(f.hi.y, half_.y);
  return true;
}

bool ShadowReach::OnMap(const Footprint& f) const {
  int x0, y0, x1, y1;
  return CellRange(f, x0, y0, x1, y1);
}

void ShadowReach::AddCaster(const Footprint& f, const void* owner) {
  int x0, y0, x1, y1;
  if (!CellRange(f, x0, y0, x1, y1)) return;  // its shadow is not on the map
  const int index = static_cast<int>(casters_.size());
  casters_.push_back({f, owner});
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) cells_[y * kCells + x].push_back(index);
}

bool ShadowReach::Reached(const Footprint& f, const void* self) const {
  int x0, y0, x1, y1;
  if (!CellRange(f, x0, y0, x1, y1)) return false;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      for (int i : cells_[y * kCells + x]) {
        const Caster& c = casters_[i];
        if (c.owner == self) continue;
        if (c.f.nearDepth < f.farDepth && c.f.lo.x <= f.hi.x && f.lo.x <= c.f.hi.x && c.f.lo.y <= f.hi.y &&
            f.lo.y <= c.f.hi.y)
          return true;
      }
  return false;
}

}  // namespace updraft
