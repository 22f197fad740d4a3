/*
 * Maps shader names to kinds, stores a material's named colours and floats, and builds materials
 * from JSON assets. Loading reads the fixed fields first, then the optional "colors" and "floats"
 * objects through the same setters that game code uses. A bad entry is skipped, so the rest of the
 * material still loads.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace updraft {

namespace {
// Wraps a single colour as a field, so a bare JSON value can go through the same reader as whole
// structs.
struct ColorValue {
  Color c{1.0f};
  void Visit(FieldVisitor& v) { Field(v, "c", c); }
};
struct MaterialFields {
  std::string shader = "Standard";
  Color color{1.0f};
  // A resource path here; FromAsset turns it into a texture.
  std::string mainTexture;
  Vec2 mainTextureScale{1.0f}, mainTextureOffset{0.0f};
  void Visit(FieldVisitor& v) {
    Field(v, "shader", shader);
    Field(v, "color", color);
    Field(v, "mainTexture", mainTexture);
    Field(v, "mainTextureScale", mainTextureScale);
    Field(v, "mainTextureOffset", mainTextureOffset);
  }
};
}  // namespace

bool ShaderKindFromName(const std::string& name, ShaderKind& out) {
  static const std::pair<const char*, ShaderKind> kinds[] = {
      {"Standard", ShaderKind::Standard},
      {"Unlit", ShaderKind::Unlit},
      {"Transparent", ShaderKind::Transparent},
      {"UnlitTransparent", ShaderKind::UnlitTransparent},
      {"Sky/Gradient", ShaderKind::SkyGradient}};
  for (auto& [n, k] : kinds)
    if (name == n) {
      out = k;
      return true;
    }
  return false;
}

Material::Material(std::string shaderName) { SetShader(shaderName); }

void Material::SetShader(const std::string& shaderName) {
  ShaderKind k;
  if (!ShaderKindFromName(shaderName, k)) {
    Log::Error("Material {}: unknown shader \"{}\", using Standard", name, shaderName);
    // An unknown name still leaves a usable material, with the name and kind in agreement.
    shader_ = "Standard";
    kind_ = ShaderKind::Standard;
    return;
  }
  shader_ = shaderName;
  kind_ = k;
}

void Material::SetColor(const std::string& property, Color c) {
  // "_Color" goes to the `color` member and never into the map, so there is a single value for it.
  if (property == "_Color") color = c;
  else colors_[property] = c;
}

Color Material::GetColor(const std::string& property) const {
  if (property == "_Color") return color;
  auto it = colors_.find(property);
  // An unset colour reads as transparent black; HasColor tells that apart from one set to it.
  return it == colors_.end() ? Color(0, 0, 0, 0) : it->second;
}

bool Material::HasColor(const std::string& property) const {
  return property == "_Color" || colors_.count(property) > 0;
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

bool Material::HasProperty(const std::string& property) const {
  // "_MainTex" counts as present even when no texture is assigned.
  return property == "_Color" || property == "_MainTex" || colors_.count(property) || floats_.count(property);
}

std::shared_ptr<Material> Material::FromAsset(const Json& data, const std::string& path) {
  if (!data.is_object()) {
    Log::Error("Material {}: data is not an object", path);
    return nullptr;
  }
  MaterialFields f;
  FromJson(data, f, path);
  auto m = std::make_shared<Material>();
  // Set before SetShader, whose error message includes the name.
  m->name = path;
  m->SetShader(f.shader);
  m->color = f.color;
  m->mainTextureScale = f.mainTextureScale;
  m->mainTextureOffset = f.mainTextureOffset;
  if (!f.mainTexture.empty()) {
    // A missing texture is logged and the material is returned without one.
    m->mainTexture = Resources::Load<Texture>(f.mainTexture);
    if (!m->mainTexture) Log::Error("Material {}: texture {} not found", path, f.mainTexture);
  }
  if (auto it = data.find("colors"); it != data.end() && it->is_object()) {
    for (auto& [key, value] : it->items()) {
      ColorValue cv;
      // Each value is wrapped as {"c": value} to fit ColorValue. A "_Color" key here replaces the
      // "color" field, because it is applied later.
      if (FromJson(Json{{"c", value}}, cv, path + " colors." + key)) m->SetColor(key, cv.c);
    }
  }
  if (auto it = data.find("floats"); it != data.end() && it->is_object()) {
    for (auto& [key, value] : it->items()) {
      if (value.is_number()) m->SetFloat(key, value.get<float>());
      else Log::Error("Material {}: float property {} is not a number", path, key);
    }
  }
  return m;
}

}  // namespace updraft
