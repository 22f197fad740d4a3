/*
 * Turns point lists into debug segments; a spline is first sampled into points and then drawn as a
 * polyline.
 */
#include "game/devtools/GizmosUtils.h"

#include "engine/core/StaticState.h"
#include "engine/render/DebugDraw.h"
#include "game/level/SplineUtils.h"

namespace updraft::game {

bool GizmosUtils::drawGizmos = false;

namespace {
StaticReset reset_([] { GizmosUtils::drawGizmos = false; });
}

void GizmosUtils::DrawLine(const std::vector<Vec3>& points) {
  // Counting from 1 avoids size() - 1, which would wrap around for an empty list.
  for (size_t i = 1; i < points.size(); ++i) DebugDraw::Line(points[i - 1], points[i]);
}

void GizmosUtils::DrawSpline(const std::vector<Vec3>& points, float minVertexDistance) {
  DrawLine(SplineUtils::GetSpline(points, minVertexDistance));
}

}  // namespace updraft::game
