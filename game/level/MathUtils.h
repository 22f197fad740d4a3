#pragma once
// Curve helpers: Bezier point and tangent by repeated interpolation, polyline
// length.
#include <vector>

#include "engine/core/Math.h"

namespace updraft::game {

class MathUtils {
 public:
  // The point at t (clamped to [0, 1]) and the unit tangent there.
  static void GetBezierCurve(const std::vector<Vec2>& points, float t, Vec2& point, Vec2& direction);
  static void GetBezierCurve(const std::vector<Vec3>& points, float t, Vec3& point, Vec3& direction);
  // Length of the polyline through the points, 0 for fewer than two.
  static float GetLineDistance(const std::vector<Vec3>& points);
};

}  // namespace updraft::game
