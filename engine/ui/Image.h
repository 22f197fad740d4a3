#pragma once
// A picture, a nine-sliced panel or a plain shape:
//  - with a sprite: the sprite stretched over the rect (type Simple), or
//    nine-sliced (imageType Sliced, 1): the corners keep their size, the edges
//    stretch along one axis and the centre along both;
//  - without a sprite: a solid rectangle, a rounded rectangle (cornerRadius
//    in canvas units) or a circle, drawn by a distance-field shader with
//    smooth edges and no texture.
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace updraft {

enum class ImageType { Simple = 0, Sliced = 1 };
enum class ImageShape { Rectangle = 0, RoundedRect = 1, Circle = 2 };

class Image : public Graphic {
  UPDRAFT_COMPONENT(Image)
 public:
  SpriteRef sprite;
  ImageType type = ImageType::Simple;
  ImageShape shape = ImageShape::Rectangle;
  float cornerRadius = 0.0f;
  bool preserveAspect = false;

  void Visit(FieldVisitor& v) override;
  void Populate(UIDrawList& out, const RectTransform& rt, float alpha) override;

  void SetSprite(std::shared_ptr<Sprite> s) { sprite.Set(std::move(s)); }
  // Shown instead of `sprite` while set (pressed and disabled looks).
  std::shared_ptr<Sprite> overrideSprite;
  Sprite* activeSprite() const { return overrideSprite ? overrideSprite.get() : sprite.get(); }
};

}  // namespace updraft
