/*
 * Turns an element's laid-out screen rect into quads on the draw list, one of three ways. Without
 * a textured sprite it draws a plain shape; a Sliced sprite with a border becomes up to nine
 * quads; anything else is one textured quad. Layout must have filled the rect and frame first,
 * since sizes are taken in screen pixels.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/io/Fields.h"

namespace updraft {

void Image::Visit(FieldVisitor& v) {
  VisitGraphic(v);
  Field(v, "sprite", sprite);
  Field(v, "imageType", type);
  Field(v, "shape", shape);
  Field(v, "cornerRadius", cornerRadius);
  Field(v, "preserveAspect", preserveAspect);
}

void Image::Populate(UIDrawList& out, const RectTransform& rt, float alpha) {
  const UIRect r = rt.screenRect();
  const Color c = DrawColor(alpha);
  if (c.a <= 0.0f || r.size().x <= 0.0f || r.size().y <= 0.0f) return;
  const Sprite* s = activeSprite();
  // The absolute value keeps radii and borders positive when the element is mirrored by a negative
  // scale.
  const float unit = std::abs(rt.frame().scale.x);  // pixels per canvas unit
  if (!s || !s->texture) {
    switch (shape) {
      case ImageShape::Rectangle: out.AddShape(r, 0.0f, c); break;
      case ImageShape::RoundedRect: out.AddShape(r, cornerRadius * unit, c); break;
      case ImageShape::Circle: {
        // The shorter side is the diameter, so a 200 by 100 rect gets a centred circle 100 across.
        float d = std::min(r.size().x, r.size().y);
        Vec2 m = r.center();
        out.AddShape(UIRect{m - d * 0.5f, m + d * 0.5f}, d * 0.5f, c);
        break;
      }
    }
    return;
  }
  const Vec2 spriteSize(s->rect.z, s->rect.w);
  if (type == ImageType::Sliced && s->hasBorder()) {
    // Borders in screen pixels, shrunk together when the rect is too small.
    float k = unit / s->pixelsPerUnit;
    float l = s->border.x * k, b = s->border.y * k, rr = s->border.z * k, t = s->border.w * k;
    if (l + rr > r.size().x) {
      // Opposite borders shrink by one factor so they meet instead of crossing: 30 + 30 in a width
      // of 40 gives 20 + 20.
      float f = r.size().x / (l + rr);
      l *= f;
      rr *= f;
    }
    if (b + t > r.size().y) {
      float f = r.size().y / (b + t);
      b *= f;
      t *= f;
    }
    const float xs[4] = {r.min.x, r.min.x + l, r.max.x - rr, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + b, r.max.y - t, r.max.y};
    // Texture cuts use the unshrunk borders, so shrunken corners still show their whole art,
    // squeezed.
    const float us[4] = {0.0f, s->border.x, spriteSize.x - s->border.z, spriteSize.x};
    const float vs[4] = {0.0f, s->border.y, spriteSize.y - s->border.w, spriteSize.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // Skips empty cells, such as the middle column once the side borders fill the width.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        out.AddQuad(UIRect{Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1])}, s->UV(Vec2(us[i], vs[j])),
                    s->UV(Vec2(us[i + 1], vs[j + 1])), c, QuadMode::Textured, s->texture.get());
      }
    return;
  }
  UIRect q = r;
  if (preserveAspect && spriteSize.x > 0 && spriteSize.y > 0) {
    // The smaller ratio fits both axes: a 50 by 50 sprite in 200 by 100 is drawn 100 by 100,
    // centred.
    float f = std::min(r.size().x / spriteSize.x, r.size().y / spriteSize.y);
    Vec2 size = spriteSize * f, m = r.center();
    q = UIRect{m - size * 0.5f, m + size * 0.5f};
  }
  out.AddQuad(q, s->UV(Vec2(0.0f)), s->UV(spriteSize), c, QuadMode::Textured, s->texture.get());
}

}  // namespace updraft
