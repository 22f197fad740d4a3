#pragma once
// Debug shapes for developer aids: drawn by the render system of the active
// scene on the next rendered frame, then dropped (or kept for `duration`
// seconds of real time). Headless runs collect and drop them.
#include <vector>

#include "engine/core/Math.h"

namespace updraft {

class DebugDraw {
 public:
  // The colour used by the calls that take none.
  static Color color;

  static void Line(Vec3 a, Vec3 b, float duration = 0) { Line(a, b, color, duration); }
  static void Line(Vec3 a, Vec3 b, Color c, float duration = 0);
  // A polyline through the points; fewer than two points draw nothing.
  static void Polyline(const std::vector<Vec3>& points, Color c, float duration = 0);
  static void WireSphere(Vec3 center, float radius, Color c, float duration = 0);
  static void WireCube(Vec3 center, Vec3 size, Color c, float duration = 0);
  static void Sphere(Vec3 center, float radius, Color c, float duration = 0);
  // A square outline of side `size` lying in the x/z plane.
  static void Square(Vec3 center, float size, Color c, float duration = 0);

  struct LineItem {
    Vec3 a, b;
    Color color;
    float expires;
  };
  struct SphereItem {
    Vec3 center;
    float radius;
    Color color;
    float expires;
  };
  static const std::vector<LineItem>& lines();
  static const std::vector<SphereItem>& spheres();
  // Drops what has been drawn once and has expired (the render system calls
  // it after each frame; tests may call it too).
  static void EndFrame();
  static void Clear();
};

}  // namespace updraft
