#pragma once
// Debug drawing of polylines and splines, in the current debug colour
// (DebugDraw::color). The shapes show while debug shapes are on: the
// developer overlay (F3 in the window) switches `drawGizmos`.
#include <vector>

#include "engine/core/Math.h"

namespace updraft::game {

class GizmosUtils {
 public:
  // Whether components that draw debug shapes of their own draw them.
  static bool drawGizmos;

  // One segment from point i-1 to point i; nothing for fewer than two points.
  static void DrawLine(const std::vector<Vec3>& points);
  // The spline through the points, sampled every `minVertexDistance` metres.
  static void DrawSpline(const std::vector<Vec3>& points, float minVertexDistance);
};

}  // namespace updraft::game
