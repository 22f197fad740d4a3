/*
 * Computes view and projection matrices from a camera's transform and lens fields, and uses them
 * to map between world points and screen pixels. Enabled cameras sit in one shared list that
 * OnEnable and OnDisable maintain and main and allCameras read. The matrices are worked out afresh
 * on each call, so a moved transform or changed field counts at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/io/Fields.h"

namespace updraft {

namespace {
// The list is built on first use, so it exists however early another static object asks for it.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cams;
  return cams;
}
StaticReset reset_([] { Enabled().clear(); });
}  // namespace

Camera* Camera::main() {
  auto& cams = Enabled();
  for (Camera* c : cams)
    if (c->gameObject().CompareTag("MainCamera")) return c;
  // Null when no camera is enabled, so callers have to check.
  return cams.empty() ? nullptr : cams.front();
}

const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

void Camera::Visit(FieldVisitor& v) {
  Field(v, "fieldOfView", fieldOfView);
  Field(v, "nearClipPlane", nearClipPlane);
  Field(v, "farClipPlane", farClipPlane);
  Field(v, "backgroundColor", backgroundColor);
}

void Camera::OnEnable() { Enabled().push_back(this); }
void Camera::OnDisable() {
  auto& cams = Enabled();
  // Keeps the order of the rest, which the fallback in main relies on. A camera that is enabled
  // again goes to the back.
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  Mat4 world = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // The world matrix leaves out the transform's scale, so scaling the object doesn't distort the
  // view. The z flip turns forward +z into OpenGL's -z: for an unrotated camera at the origin, (0,
  // 0, 5) becomes (0, 0, -5).
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 Camera::projectionMatrix(float aspect) const {
  // The limits keep the matrix finite: near and far both set to 0 become 0.001 and 0.011.
  float fov = math::Clamp(fieldOfView, 1.0f, 179.0f);
  float n = std::max(nearClipPlane, 0.001f);
  float f = std::max(farClipPlane, n + 0.01f);
  return glm::perspective(fov * math::kDeg2Rad, aspect > 0 ? aspect : 1.0f, n, f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  Vec4 clip = projectionMatrix(aspect) * view;
  // Avoids dividing by zero for a point level with the camera. Behind the camera w is negative and
  // x and y come out mirrored, so check that the returned z is positive before using them.
  float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  Vec2 ndc = Vec2(clip) / w;
  return Vec3((ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, -view.z);
}

void Camera::ScreenPointToRay(Vec2 pixel, Vec2 screenSize, Vec3& origin, Vec3& direction) const {
  float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  Mat4 inv = glm::inverse(projectionMatrix(aspect) * viewMatrix());
  Vec2 ndc = (pixel / glm::max(screenSize, Vec2(1.0f))) * 2.0f - 1.0f;
  // Unprojects the pixel at both ends of the depth range, -1 for the near plane and 1 for the far
  // one. On a 540 x 960 screen, pixel (270, 480) has ndc (0, 0).
  Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f), b = inv * Vec4(ndc, 1.0f, 1.0f);
  origin = Vec3(a) / a.w;
  direction = math::Normalize(Vec3(b) / b.w - origin);
}

}  // namespace updraft
