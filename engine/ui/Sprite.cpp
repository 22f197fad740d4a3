/*
 * Builds textures from picture files or raw pixels, and sprites from textures or JSON data.
 * SpriteRef::SetPath ties the two together: it asks Resources for a sprite asset or a picture, and
 * wraps a bare picture in a sprite covering all of it. Textures are held by shared pointers, so
 * several sprites can show parts of one picture.
 */
#include "engine/ui/Sprite.h"

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/ui/StbCodecs.h"

namespace updraft {

std::shared_ptr<UITexture> UITexture::FromFile(const std::string& fullPath, const std::string& path) {
  auto t = std::make_shared<UITexture>();
  std::string error;
  if (!ui_codec::DecodeImage(fullPath, t->width, t->height, t->pixels, error)) {
    Log::Error("{}: cannot decode picture ({})", fullPath, error);
    return nullptr;
  }
  t->name = path;
  return t;
}

std::shared_ptr<UITexture> UITexture::FromPixels(int width, int height, int channels, std::vector<uint8_t> pixels,
                                                 std::string name) {
  auto t = std::make_shared<UITexture>();
  t->width = width;
  t->height = height;
  t->channels = channels;
  t->pixels = std::move(pixels);
  t->name = std::move(name);
  // Forces the buffer to the size the dimensions imply, so an upload by width and height stays
  // within it: a 2 x 2 single-channel picture given 3 bytes gets a fourth, zero byte, and surplus
  // bytes are cut.
  t->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  return t;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<UITexture> texture) {
  if (!texture) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->name = texture->name;
  s->rect = Vec4(0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height));
  s->texture = std::move(texture);
  return s;
}

std::shared_ptr<Sprite> Sprite::FromAsset(const Json& data, const std::string& path) {
  std::string texPath = data.contains("texture") && data["texture"].is_string() ? data["texture"].get<std::string>() : "";
  auto tex = texPath.empty() ? nullptr : Resources::Load<UITexture>(texPath);
  if (!tex) {
    Log::Error("sprite \"{}\": picture \"{}\" could not be loaded", path, texPath);
    return nullptr;
  }
  auto s = FromTexture(tex);
  s->name = path;
  struct Fields {
    Vec4 rect{0.0f}, border{0.0f};
    float pixelsPerUnit = 1.0f;
    void Visit(FieldVisitor& v) {
      Field(v, "rect", rect);
      Field(v, "border", border);
      Field(v, "pixelsPerUnit", pixelsPerUnit);
    }
  } f;
  f.rect = s->rect;
  FromJson(data, f, "sprite " + path);
  // Keep the rect inside the picture and the borders inside the rect.
  Vec2 size(static_cast<float>(tex->width), static_cast<float>(tex->height));
  f.rect.x = math::Clamp(f.rect.x, 0, size.x);
  f.rect.y = math::Clamp(f.rect.y, 0, size.y);
  // Width is limited to what lies right of the clamped corner, so x has to be clamped first: in a
  // picture 100 wide, x 80 and width 50 leave a width of 20.
  f.rect.z = math::Clamp(f.rect.z, 0, size.x - f.rect.x);
  f.rect.w = math::Clamp(f.rect.w, 0, size.y - f.rect.y);
  f.border = glm::max(f.border, Vec4(0.0f));
  if (f.border.x + f.border.z > f.rect.z || f.border.y + f.border.w > f.rect.w) {
    Log::Error("sprite \"{}\": borders are wider than the sprite; drawn without slicing", path);
    f.border = Vec4(0.0f);
  }
  s->rect = f.rect;
  s->border = f.border;
  s->pixelsPerUnit = f.pixelsPerUnit > 0.0f ? f.pixelsPerUnit : 1.0f;
  return s;
}

Vec2 Sprite::UV(Vec2 p) const {
  if (!texture || texture->width <= 0 || texture->height <= 0) return Vec2(0.0f);
  float u = (rect.x + p.x) / static_cast<float>(texture->width);
  // With a texture 64 high and a rect of y 16 and height 32, p.y 0 gives 48/64 = 0.75 and p.y 32
  // gives 0.25.
  float v = (rect.y + rect.w - p.y) / static_cast<float>(texture->height);  // rows run top-down
  return Vec2(u, v);
}

// The path is kept even when loading fails, but the former sprite is dropped first. An empty path
// clears the reference and counts as success. When a JSON asset exists but does not load, the
// picture of the same name is not tried.
bool SpriteRef::SetPath(const std::string& path) {
  path_ = path;
  sprite_.reset();
  if (path.empty()) return true;
  if (Resources::Exists(path, ".json")) sprite_ = Resources::Load<Sprite>(path);
  else if (auto tex = Resources::Load<UITexture>(path)) sprite_ = Sprite::FromTexture(tex);
  if (!sprite_) {
    Log::Error("sprite \"{}\" could not be loaded", path);
    return false;
  }
  return true;
}

void SpriteRef::CopyFrom(const AssetRefBase& other) {
  const auto& o = static_cast<const SpriteRef&>(other);
  path_ = o.path_;
  sprite_ = o.sprite_;
}

void SpriteRef::Set(std::shared_ptr<Sprite> sprite) {
  sprite_ = std::move(sprite);
  path_ = sprite_ ? sprite_->name : std::string();
}

}  // namespace updraft
