#pragma once
// A perspective camera. It looks along its transform's forward (+z) with +y
// up; the vertical field of view is in degrees. The main camera is the first
// enabled camera tagged "MainCamera", else the first enabled camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft {

class Camera : public Component {
  UPDRAFT_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Clear colour when the scene has no sky material.
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

  static Camera* main();
  // Every enabled camera, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // World to camera space (OpenGL convention: the camera looks down -z).
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // A world point as (x, y) in pixels from the bottom left of a screen of
  // this size and z = distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  // The world-space ray through a pixel (bottom-left origin): origin on the
  // near plane, unit direction.
  void ScreenPointToRay(Vec2 pixel, Vec2 screenSize, Vec3& origin, Vec3& direction) const;
};

}  // namespace updraft
