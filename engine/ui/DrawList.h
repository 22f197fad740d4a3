#pragma once
// What the UI draws this frame, as plain data: quads in screen pixels (origin
// bottom left, y up) grouped into batches that share a texture. Built without
// GL; UIRendererGL uploads and draws it.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace updraft {

class UITexture;

// How the fragment shader treats a quad.
enum class QuadMode : uint8_t {
  Textured = 0,  // texture colour times vertex colour
  Text = 1,      // glyph distance field from the texture's single channel
  Shape = 2,     // rounded rectangle from its half size and corner radius, no texture
};

struct UIVertex {
  float x, y;        // screen pixels
  float u, v;        // texture coordinates; for shapes, pixels from the quad centre
  uint8_t r, g, b, a;
  float halfW, halfH, radius, mode;  // shapes: half size and corner radius in pixels
};

struct UIBatch {
  const UITexture* texture = nullptr;  // null: shapes only
  uint32_t firstQuad = 0;
  uint32_t quadCount = 0;
};

struct UIRect {
  Vec2 min{0.0f}, max{0.0f};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class UIDrawList {
 public:
  void Clear() {
    vertices.clear();
    batches.clear();
  }
  size_t quadCount() const { return vertices.size() / 4; }

  // A textured (or text) quad; uv0 at `min`, uv1 at `max`.
  void AddQuad(const UIRect& r, Vec2 uv0, Vec2 uv1, const Color& c, QuadMode mode, const UITexture* texture);
  // A solid rounded rectangle (radius 0: plain, with smooth edges).
  void AddShape(const UIRect& r, float radius, const Color& c);

  std::vector<UIVertex> vertices;  // four per quad: bottom-left, bottom-right, top-right, top-left
  std::vector<UIBatch> batches;

 private:
  void Batch(const UITexture* texture);
};

}  // namespace updraft
