#pragma once
// Pictures for the UI: textures (PNG files under assets/, decoded on the CPU)
// and sprites (a texture, the part of it to show and nine-slice borders).
//
// A sprite asset:  {"type": "Sprite", "data": {"texture": "Textures/Panel",
//                   "rect": [x, y, w, h], "border": [left, bottom, right, top],
//                   "pixelsPerUnit": 1}}
// rect is in texture pixels from the top-left corner (whole texture when
// left out); borders are in texture pixels; pixelsPerUnit says how many
// texture pixels make one canvas unit when the borders are drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/io/Fields.h"
#include "engine/io/JsonFields.h"

namespace updraft {

class UITexture {
 public:
  static constexpr const char* kFileExtension = ".png";
  static std::shared_ptr<UITexture> FromFile(const std::string& fullPath, const std::string& path);
  static std::shared_ptr<UITexture> FromPixels(int width, int height, int channels, std::vector<uint8_t> pixels,
                                               std::string name = {});

  std::string name;
  int width = 0, height = 0;
  int channels = 4;             // 4: RGBA; 1: single channel (glyph atlas)
  std::vector<uint8_t> pixels;  // top row first
  uint32_t version = 1;         // bumped whenever pixels change

  // The GPU copy, kept by the GL drawing code.
  uint32_t glHandle = 0;
  uint32_t glVersion = 0;
};

class Sprite {
 public:
  static constexpr const char* kAssetType = "Sprite";
  static std::shared_ptr<Sprite> FromAsset(const Json& data, const std::string& path);
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<UITexture> texture);

  std::string name;
  std::shared_ptr<UITexture> texture;
  Vec4 rect{0.0f};    // x, y, w, h in texture pixels from the top left
  Vec4 border{0.0f};  // left, bottom, right, top in texture pixels
  float pixelsPerUnit = 1.0f;

  bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
  // Texture coordinates of a point of the sprite rect given in pixels from its
  // bottom-left corner.
  Vec2 UV(Vec2 pixelFromBottomLeft) const;
};

// A sprite field: names a sprite asset ("UI/Panel" -> UI/Panel.json) or, when
// no such asset exists, a picture file (UI/Panel.png) used whole.
class SpriteRef : public AssetRefBase {
 public:
  bool SetPath(const std::string& path) override;
  void CopyFrom(const AssetRefBase& other) override;
  void Set(std::shared_ptr<Sprite> sprite);
  Sprite* get() const { return sprite_.get(); }
  const std::shared_ptr<Sprite>& shared() const { return sprite_; }
  explicit operator bool() const { return sprite_ != nullptr; }

 private:
  std::shared_ptr<Sprite> sprite_;
};

}  // namespace updraft
