/*
 * Builds a closed ring out of copies of one randomly chosen segment template and keeps this object
 * under the main camera as it moves. Bake clears the holder, works out how many segments fit the
 * circumference, then places, turns and stretches each one in the holder's space. Update shifts
 * only the object's position, so the segments are not laid again between builds.
 */
#include "game/level/BackgroundBehaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace updraft::game {

void BackgroundBehaviour::Visit(FieldVisitor& v) {
  Field(v, "contentHolder", contentHolder);
  Field(v, "meshModels", meshModels);
  Field(v, "radius", radius);
  Field(v, "meshSize", meshSize);
}

void BackgroundBehaviour::CleanHolder() {
  if (GameObject* holder = contentHolder.get()) holder->scene().DestroyChildren(holder);
}

void BackgroundBehaviour::Bake() {
  CleanHolder();
  if (!(meshSize > 0.0f)) return;
  const float a0 = Random::Range(0.0f, 360.0f);
  const float circumference = radius * 6.2831855f;
  // Rounding down means segments are stretched, not squeezed, to close the ring: radius 1 and
  // meshSize 0.314 give 6.283 / 0.314 = 20.01, so 20 segments at scaleX 1.0005. The 1e9 limit
  // keeps the cast to int in range.
  const float fit = std::floor(circumference / meshSize);
  int n = fit >= 1.0f ? static_cast<int>(std::min(fit, 1e9f)) : 1;
  if (n > kMaxSegments) {
    Log::Info("Background: {} segments of {} m around {} m, kept to {}", n, meshSize, radius, kMaxSegments);
    n = kMaxSegments;
  }
  GameObject* model = nullptr;
  if (!meshModels.empty())
    model = meshModels[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(meshModels.size())))].get();
  GameObject* holder = contentHolder.get();
  if (!holder || !model) return;
  auto point = [this](float degrees) {
    const float t = glm::radians(degrees);
    return Vec3(std::sin(t), 0.0f, std::cos(t)) * radius;
  };
  const float step = 360.0f / static_cast<float>(n);
  const float scaleX = circumference / static_cast<float>(n) / meshSize;
  for (int k = 0; k < n; ++k) {
    const float a = a0 + step * static_cast<float>(k);
    // The last segment ends on the exact start angle, so rounding in the summed steps cannot leave
    // a gap.
    const float b = k == n - 1 ? a0 : a0 + step * static_cast<float>(k + 1);
    const Vec3 m = (point(a) + point(b)) * 0.5f;
    GameObject* go = holder->scene().Instantiate(*model, &holder->transform());
    if (!go) continue;
    go->transform().SetLocalPosition(m);
    go->transform().SetRotation(math::LookRotation(-m, Vec3(0, 1, 0)));
    go->transform().SetLocalScale(Vec3(scaleX, 1.0f, 1.0f));
  }
}

void BackgroundBehaviour::Update() {
  if (!RenderSystem::effectsStepped()) return;  // only seen: a run that draws nothing skips it
  Camera* camera = Camera::main();
  const Vec3 c = camera ? camera->transform().position() : Vec3(0.0f);
  // Height stays at 0, so the hills do not rise and sink with the camera.
  transform().SetPosition(Vec3(c.x, 0.0f, c.z));
}

}  // namespace updraft::game
