#pragma once
// How a surface is drawn: a shader, a main colour, a main texture and named
// colour and number properties ("_MaskColor"). Materials are JSON assets:
//
//   {"type": "Material", "data": {
//      "shader": "Standard",            // see below
//      "color": "#FFAA33",              // main colour (also "_Color")
//      "mainTexture": "Textures/Grid",  // optional
//      "colors": {"_MaskColor": "#FF0000"},
//      "floats": {"_Exponent": 1.5}}}
//
// Shaders:
//   "Standard"          lit by the light, shadowed, fogged; texture x colour x vertex colour
//   "Unlit"             colour x texture x vertex colour, fogged
//   "Transparent"       Standard with alpha blending, drawn after opaque things
//   "UnlitTransparent"  Unlit with alpha blending (particles, trails, lines)
//   "Sky/Gradient"      the sky: "_TopColor" overhead, "_HorizonColor" at the
//                       horizon, "_BottomColor" below; "_Exponent" shapes the blend
// A "_MaskColor" property tints the texture's alpha-marked parts: the shader
// shows mask colour where the main texture's alpha is below one.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/io/JsonFields.h"
#include "engine/render/Texture.h"

namespace updraft {

enum class ShaderKind { Standard, Unlit, Transparent, UnlitTransparent, SkyGradient };

class Material {
 public:
  static constexpr const char* kAssetType = "Material";
  static std::shared_ptr<Material> FromAsset(const Json& data, const std::string& path);

  Material() = default;
  explicit Material(std::string shaderName);
  // Copies are independent materials (renderers' own instances are copies).
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  std::string name;

  const std::string& shader() const { return shader_; }
  ShaderKind shaderKind() const { return kind_; }
  // Unknown names fall back to Standard (logged).
  void SetShader(const std::string& shaderName);
  bool transparent() const { return kind_ == ShaderKind::Transparent || kind_ == ShaderKind::UnlitTransparent; }
  bool lit() const { return kind_ == ShaderKind::Standard || kind_ == ShaderKind::Transparent; }

  // The main colour ("_Color").
  Color color{1.0f};
  std::shared_ptr<Texture> mainTexture;
  Vec2 mainTextureScale{1.0f}, mainTextureOffset{0.0f};

  // Named properties. "_Color" is the main colour and "_MainTex" the main
  // texture in every form below.
  void SetColor(const std::string& property, Color c);
  Color GetColor(const std::string& property) const;  // black when absent
  bool HasColor(const std::string& property) const;
  void SetFloat(const std::string& property, float v) { floats_[property] = v; }
  float GetFloat(const std::string& property, float fallback = 0.0f) const;
  bool HasProperty(const std::string& property) const;
  const std::map<std::string, Color>& colors() const { return colors_; }

 private:
  std::string shader_ = "Standard";
  ShaderKind kind_ = ShaderKind::Standard;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
};

bool ShaderKindFromName(const std::string& name, ShaderKind& out);

}  // namespace updraft
