#pragma once
// The directional light, and the scene's look: sky material, fog and ambient
// light. RenderSettings is what the game changes at run time (a theme sets
// the sky and the fog colour); a SceneRenderSettings component in a scene
// file sets it when the scene loads.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderAssets.h"

namespace updraft {

// The one directional light: it shines along its transform's forward.
class Light : public Component {
  UPDRAFT_COMPONENT(Light)
 public:
  Color color{1.0f, 0.96f, 0.9f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.6f;   // 0: no darkening, 1: no direct light in shadow
  float shadowDistance = 60.0f;  // metres from the camera that get shadows
  float shadowBias = 0.002f;

  // The first enabled light.
  static Light* main();
  Vec3 direction() const;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

class RenderSettings {
 public:
  // The sky drawn behind everything (a "Sky/Gradient" material); without
  // one the camera's background colour is cleared.
  static std::shared_ptr<Material> skybox;
  static bool fog;
  static Color fogColor;
  static float fogStartDistance, fogEndDistance;  // linear fog, metres from the camera
  static Color ambientLight;
  static void Reset();
};

// Applies its fields to RenderSettings when enabled.
class SceneRenderSettings : public Component {
  UPDRAFT_COMPONENT(SceneRenderSettings)
 public:
  MaterialRef skybox;
  bool fog = true;
  Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};
  float fogStartDistance = 30.0f, fogEndDistance = 250.0f;
  Color ambientLight{0.45f, 0.48f, 0.55f, 1.0f};

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
};

}  // namespace updraft
