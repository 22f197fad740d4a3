/*
 * Makes textures in CPU memory, either decoded from an image file or filled with one colour.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/render/ImageIO.h"

namespace updraft {

std::shared_ptr<Texture> Texture::FromFile(const std::string& fullPath, const std::string& path) {
  auto t = std::make_shared<Texture>();
  std::string error;
  // A failed decode is logged and gives null, so callers must be ready for that.
  if (!DecodeImageFile(fullPath, t->width, t->height, t->pixels, error)) {
    Log::Error("Texture {}: cannot decode {} ({})", path, fullPath, error);
    return nullptr;
  }
  t->name = path;
  return t;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, Color color) {
  auto t = std::make_shared<Texture>();
  t->width = width;
  t->height = height;
  // Widening to size_t first keeps the product from overflowing int.
  t->pixels.resize(static_cast<size_t>(width) * height * 4);
  // Byte i holds channel i % 4. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
  for (size_t i = 0; i < t->pixels.size(); ++i)
    t->pixels[i] = static_cast<uint8_t>(math::Clamp01(color[static_cast<int>(i % 4)]) * 255.0f + 0.5f);
  return t;
}

}  // namespace updraft
