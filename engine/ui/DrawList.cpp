/*
 * Turns UI rectangles into vertices and batches. Both ways of adding call Batch before they push
 * their four vertices, and the order matters: a new batch takes its first quad index from the
 * count so far. Only the last batch is ever extended, so quads keep the order in which they were
 * added.
 */
#include "engine/ui/DrawList.h"

#include <algorithm>

namespace updraft {
namespace {
// Clamping comes first because converting an out-of-range float to a byte is undefined.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

void UIDrawList::Batch(const UITexture* texture) {
  // Shapes need no texture, so they join whatever batch is open.
  if (!batches.empty()) {
    UIBatch& last = batches.back();
    if (last.texture == texture || !texture) {
      ++last.quadCount;
      return;
    }
    if (!last.texture) {
      // A batch of shapes takes on the first texture that follows. Shape, quad with A, shape make
      // one batch of three; a quad with B then opens another with firstQuad = 3.
      last.texture = texture;
      ++last.quadCount;
      return;
    }
  }
  batches.push_back(UIBatch{texture, static_cast<uint32_t>(quadCount()), 1});
}

void UIDrawList::AddQuad(const UIRect& r, Vec2 uv0, Vec2 uv1, const Color& c, QuadMode mode,
                         const UITexture* texture) {
  Batch(texture);
  const uint8_t R = Byte(c.r), G = Byte(c.g), B = Byte(c.b), A = Byte(c.a);
  const float m = static_cast<float>(mode);
  vertices.push_back(UIVertex{r.min.x, r.min.y, uv0.x, uv0.y, R, G, B, A, 0, 0, 0, m});
  vertices.push_back(UIVertex{r.max.x, r.min.y, uv1.x, uv0.y, R, G, B, A, 0, 0, 0, m});
  vertices.push_back(UIVertex{r.max.x, r.max.y, uv1.x, uv1.y, R, G, B, A, 0, 0, 0, m});
  vertices.push_back(UIVertex{r.min.x, r.max.y, uv0.x, uv1.y, R, G, B, A, 0, 0, 0, m});
}

void UIDrawList::AddShape(const UIRect& r, float radius, const Color& c) {
  Batch(nullptr);
  const uint8_t R = Byte(c.r), G = Byte(c.g), B = Byte(c.b), A = Byte(c.a);
  // An inverted rectangle gets a half size of zero, which also keeps the upper bound of the clamp
  // below from going negative.
  Vec2 half = glm::max(r.size() * 0.5f, Vec2(0.0f));
  // A 100 x 40 rectangle allows a radius of 20 at most, which makes its short ends round.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  // One pixel of margin so the smoothed edge is not cut off.
  const float e = 1.0f;
  Vec2 lo = r.min - e, hi = r.max + e;
  // The offsets grow by the same margin as the corners: a width of 100 gives u from -51 to 51,
  // while half.x stays 50 and still marks the true edge.
  Vec2 a = -half - e, b = half + e;
  const float m = static_cast<float>(QuadMode::Shape);
  vertices.push_back(UIVertex{lo.x, lo.y, a.x, a.y, R, G, B, A, half.x, half.y, radius, m});
  vertices.push_back(UIVertex{hi.x, lo.y, b.x, a.y, R, G, B, A, half.x, half.y, radius, m});
  vertices.push_back(UIVertex{hi.x, hi.y, b.x, b.y, R, G, B, A, half.x, half.y, radius, m});
  vertices.push_back(UIVertex{lo.x, hi.y, a.x, b.y, R, G, B, A, half.x, half.y, radius, m});
}

}  // namespace updraft
