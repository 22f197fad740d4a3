/*
 * While the shared gizmo flag is on, each late update reads the children's positions afresh and
 * draws points, polyline and spline, so a moved child reshapes the curve on the next draw.
 */
#include "game/devtools/TestDrawLine.h"

#include "engine/core/GameObject.h"
#include "engine/render/DebugDraw.h"
#include "game/devtools/GizmosUtils.h"

namespace updraft::game {

void TestDrawLine::Visit(FieldVisitor& v) {
  Field(v, "pointColor", pointColor);
  Field(v, "pointSize", pointSize);
  Field(v, "lineColor", lineColor);
  Field(v, "curveColor", curveColor);
  Field(v, "minVertexDistance", minVertexDistance);
}

std::vector<Vec3> TestDrawLine::GetPoints() const {
  std::vector<Vec3> points;
  const Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) points.push_back(t.GetChild(i)->position());
  return points;
}

void TestDrawLine::LateUpdate() {
  if (GizmosUtils::drawGizmos) DrawGizmos();
}

void TestDrawLine::DrawGizmos() const {
  const std::vector<Vec3> points = GetPoints();
  DebugDraw::color = pointColor;
  for (const Vec3& p : points) DebugDraw::Sphere(p, pointSize, pointColor);
  // The GizmosUtils helpers draw in the shared DebugDraw::color, so it has to be set before each
  // of the two calls.
  DebugDraw::color = lineColor;
  GizmosUtils::DrawLine(points);
  DebugDraw::color = curveColor;
  GizmosUtils::DrawSpline(points, minVertexDistance);
}

}  // namespace updraft::game
