/*
 * Both curve overloads share one template that shrinks a copy of the control points, while the
 * line length sums straight chords.
 */
#include "game/level/MathUtils.h"

namespace updraft::game {

namespace {
// De Casteljau: interpolate neighbours until two points are left.
template <class V>
void Bezier(const std::vector<V>& points, float t, V& point, V& direction) {
  if (points.empty()) {
    point = V(0.0f);
    direction = V(0.0f);
    return;
  }
  if (points.size() == 1) {
    point = points[0];
    direction = V(0.0f);
    return;
  }
  std::vector<V> work = points;
  while (work.size() > 2) {
    // Ascending order matters: work[i + 1] must still hold the previous round's value when work[i]
    // is overwritten.
    for (size_t i = 0; i + 1 < work.size(); ++i) work[i] = math::Lerp(work[i], work[i + 1], t);
    work.pop_back();
  }
  // For (0,0), (2,4), (4,0) at t 0.5 the last pair is (1,2) and (3,2), giving point (2,2) and
  // direction (1,0).
  point = math::Lerp(work[0], work[1], t);
  direction = math::Normalize(work[1] - work[0]);
}
}  // namespace

void MathUtils::GetBezierCurve(const std::vector<Vec2>& points, float t, Vec2& point, Vec2& direction) {
  Bezier(points, t, point, direction);
}

void MathUtils::GetBezierCurve(const std::vector<Vec3>& points, float t, Vec3& point, Vec3& direction) {
  Bezier(points, t, point, direction);
}

float MathUtils::GetLineDistance(const std::vector<Vec3>& points) {
  if (points.size() < 2) return 0.0f;
  float total = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) total += glm::distance(points[i - 1], points[i]);
  return total;
}

}  // namespace updraft::game
