#pragma once
// A smooth curve through control points (Catmull-Rom in Hermite form),
// sampled at equal steps of its chord-length parameter.
#include <vector>

#include "engine/core/Math.h"

namespace updraft {
class Transform;
}

namespace updraft::game {

// A control point and where it lies along the polyline, 0 (first) to 1 (last).
struct SplineNode {
  Vec3 point{0, 0, 0};
  float time = 0;
};

class SplineUtils {
 public:
  // ceil(length / vertexLength) samples from the first point on; the end
  // point itself is not among them. Empty for fewer than two points, a zero
  // length or a spacing that is not positive.
  static std::vector<Vec3> GetSpline(const std::vector<Vec3>& points, float vertexLength);
  // The same through the world positions of scene objects, in list order.
  static std::vector<Vec3> GetSpline(const std::vector<Transform*>& transforms, float vertexLenght);

  // The curve at global parameter t; t at or past 1 gives the last segment's end.
  static Vec3 GetCubicSplinePoint(const std::vector<SplineNode>& points, float t);
  // The curve on the segment from node idxFirstPoint to the next, local t in [0, 1].
  static Vec3 GetHermitePoint(const std::vector<SplineNode>& points, int idxFirstPoint, float t);

 private:
  static std::vector<SplineNode> BakeSplineNodes(const std::vector<Vec3>& points, float& totalDistance);
};

}  // namespace updraft::game
