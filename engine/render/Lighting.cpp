/*
 * Keeps the list of enabled lights and the global look that rendering settings are read from.
 * Lights add and remove themselves as they are enabled and disabled. A scene's settings component
 * copies its fields over the globals when enabled, so the last one enabled wins, and disabling it
 * restores nothing. The registered reset empties the list and puts the defaults back.
 */
#include "engine/render/Lighting.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"

namespace updraft {

namespace {
std::vector<Light*>& Lights() {
  // Created on first use, so it does not depend on the order in which statics are initialised.
  static std::vector<Light*> l;
  return l;
}
StaticReset reset_([] {
  Lights().clear();
  RenderSettings::Reset();
});
}  // namespace

std::shared_ptr<Material> RenderSettings::skybox;
bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.75f, 0.85f, 0.95f, 1.0f};
float RenderSettings::fogStartDistance = 30.0f;
float RenderSettings::fogEndDistance = 250.0f;
Color RenderSettings::ambientLight{0.45f, 0.48f, 0.55f, 1.0f};

void RenderSettings::Reset() {
  // These values repeat the initialisers above and must be kept equal to them.
  skybox.reset();
  fog = false;
  fogColor = Color(0.75f, 0.85f, 0.95f, 1.0f);
  fogStartDistance = 30.0f;
  fogEndDistance = 250.0f;
  ambientLight = Color(0.45f, 0.48f, 0.55f, 1.0f);
}

Light* Light::main() {
  auto& l = Lights();
  // The light enabled earliest; when it is disabled, the next in line takes over.
  return l.empty() ? nullptr : l.front();
}

Vec3 Light::direction() const { return transform().forward(); }

void Light::Visit(FieldVisitor& v) {
  Field(v, "color", color);
  Field(v, "intensity", intensity);
  Field(v, "shadows", shadows);
  Field(v, "shadowStrength", shadowStrength);
  Field(v, "shadowDistance", shadowDistance);
  Field(v, "shadowBias", shadowBias);
}

void Light::OnEnable() { Lights().push_back(this); }
void Light::OnDisable() {
  auto& l = Lights();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void SceneRenderSettings::Visit(FieldVisitor& v) {
  Field(v, "skybox", skybox);
  Field(v, "fog", fog);
  Field(v, "fogColor", fogColor);
  Field(v, "fogStartDistance", fogStartDistance);
  Field(v, "fogEndDistance", fogEndDistance);
  Field(v, "ambientLight", ambientLight);
}

void SceneRenderSettings::OnEnable() {
  RenderSettings::skybox = skybox.shared();
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::ambientLight = ambientLight;
}

}  // namespace updraft
