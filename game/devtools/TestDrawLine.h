#pragma once
// A sandbox for splines: its children are control points; while debug
// shapes are on it draws the points, the raw polyline and the spline through
// them, so a level designer sees how a row of points becomes a curve.
#include <vector>

#include "engine/core/Component.h"
#include "engine/io/Fields.h"
#include "engine/core/Math.h"

namespace updraft::game {

class TestDrawLine : public Component {
  UPDRAFT_COMPONENT(TestDrawLine)

 public:
  Color pointColor{0.0f, 0.0f, 1.0f, 1.0f};
  float pointSize = 0.5f;
  Color lineColor{0.0f, 0.0f, 1.0f, 1.0f};
  Color curveColor{1.0f, 0.0f, 0.0f, 1.0f};
  float minVertexDistance = 0.2f;

  void Visit(FieldVisitor& v) override;
  void LateUpdate() override;

  // World positions of the children, in child order.
  std::vector<Vec3> GetPoints() const;
  void DrawGizmos() const;
};

}  // namespace updraft::game
