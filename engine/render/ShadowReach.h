#pragma once
// Which surfaces a shadow can reach. The shadow lookup is the dearest part of
// a shadowed pixel, so a renderer that no other caster can darken (and that
// cannot darken itself) is drawn without it and looks the same.
//
// Everything is measured in the light's view: a footprint is the rectangle a
// world box covers across the light, with the span of depths it covers along
// it (smaller is nearer the light).
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace updraft {

class ShadowReach {
 public:
  struct Footprint {
    Vec2 lo{0.0f}, hi{0.0f};
    float nearDepth = 0, farDepth = 0;
  };
  // The footprint of a world box seen from a light whose view is `lightView`
  // (a right-handed look-at: depth grows along -z).
  static Footprint Of(const Bounds& box, const Mat4& lightView);

  // Forgets the casters; footprints are kept in cells over the square of
  // `halfSize` metres around the light view's axis (the shadow map).
  void Reset(Vec2 halfSize);
  // Whether any of `f` lies on the map.
  bool OnMap(const Footprint& f) const;
  void AddCaster(const Footprint& f, const void* owner);
  // True when a caster other than `self` covers part of `f` from nearer the
  // light than `f`'s far side.
  bool Reached(const Footprint& f, const void* self) const;

 private:
  static constexpr int kCells = 16;
  struct Caster {
    Footprint f;
    const void* owner;
  };
  bool CellRange(const Footprint& f, int& x0, int& y0, int& x1, int& y1) const;

  Vec2 half_{1.0f};
  std::vector<Caster> casters_;
  std::vector<int> cells_[kCells * kCells];  // indices into casters_
};

}  // namespace updraft
