/*
 * Turns control points into evenly parameterised curve samples. The transform overload gathers
 * positions and calls the point overload, which has BakeSplineNodes give each point a time by
 * distance. GetCubicSplinePoint then finds the segment holding each sample's t, and
 * GetHermitePoint blends that segment's ends and tangents.
 */
#include "game/level/SplineUtils.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/level/MathUtils.h"

namespace updraft::game {

namespace {
// More samples than any flight line needs; a tiny spacing is a content error.
constexpr double kMaxSamples = 1 << 20;
}  // namespace

std::vector<SplineNode> SplineUtils::BakeSplineNodes(const std::vector<Vec3>& points, float& totalDistance) {
  totalDistance = MathUtils::GetLineDistance(points);
  std::vector<SplineNode> nodes;
  if (points.empty()) return nodes;
  nodes.reserve(points.size());
  nodes.push_back(SplineNode{points[0], 0.0f});
  float sum = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    sum += glm::distance(points[i - 1], points[i]);
    // Chords of 3 and 7 give times 0, 0.3 and 1. The division needs a positive total, so GetSpline
    // checks the length before it uses the nodes.
    nodes.push_back(SplineNode{points[i], sum / totalDistance});
  }
  return nodes;
}

std::vector<Vec3> SplineUtils::GetSpline(const std::vector<Vec3>& points, float vertexLength) {
  std::vector<Vec3> samples;
  // Written as a negated comparison so that a NaN spacing is rejected too.
  if (points.size() < 2 || !(vertexLength > 0.0f)) return samples;
  float length = 0.0f;
  std::vector<SplineNode> nodes = BakeSplineNodes(points, length);
  if (!(length > 0.0f)) return samples;
  double count = std::ceil(static_cast<double>(length / vertexLength));
  if (count > kMaxSamples) {
    Log::Error("spline of {} m at {} m spacing has too many samples; keeping {}", length, vertexLength, kMaxSamples);
    // Fewer samples means wider spacing; the curve is still covered from start to end.
    count = kMaxSamples;
  }
  int n = static_cast<int>(count);
  samples.reserve(static_cast<size_t>(n));
  // A length of 10 at spacing 3 gives 4 samples, at t 0, 0.25, 0.5 and 0.75.
  for (int i = 0; i < n; ++i) samples.push_back(GetCubicSplinePoint(nodes, (1.0f / static_cast<float>(n)) * static_cast<float>(i)));
  return samples;
}

std::vector<Vec3> SplineUtils::GetSpline(const std::vector<Transform*>& transforms, float vertexLenght) {
  if (transforms.empty()) return {};
  std::vector<Vec3> positions;
  positions.reserve(transforms.size());
  for (Transform* t : transforms)
    if (t) positions.push_back(t->position());
  return GetSpline(positions, vertexLenght);
}

Vec3 SplineUtils::GetCubicSplinePoint(const std::vector<SplineNode>& points, float t) {
  if (points.empty()) return Vec3(0.0f);
  if (points.size() == 1) return points[0].point;
  const int count = static_cast<int>(points.size());
  int segment = -1;
  for (int i = 0; i + 1 < count; ++i) {
    // The strict comparison passes over zero-length segments left by repeated points, so t1 - t0
    // below is not zero. With times 0, 0.3, 1 and t 0.65, segment 1 is chosen at local t 0.5.
    if (points[static_cast<size_t>(i + 1)].time > t) {
      segment = i;
      break;
    }
  }
  if (segment < 0) return GetHermitePoint(points, count - 2, 1.0f);  // at or past the end
  const float t0 = points[static_cast<size_t>(segment)].time;
  const float t1 = points[static_cast<size_t>(segment + 1)].time;
  return GetHermitePoint(points, segment, (t - t0) / (t1 - t0));
}

Vec3 SplineUtils::GetHermitePoint(const std::vector<SplineNode>& points, int idxFirstPoint, float t) {
  const int count = static_cast<int>(points.size());
  if (count == 0) return Vec3(0.0f);
  const int i = std::clamp(idxFirstPoint, 0, std::max(count - 2, 0));
  auto at = [&](int k) { return points[static_cast<size_t>(std::clamp(k, 0, count - 1))].point; };
  // At either end of the curve the missing neighbour is replaced by the end point itself, which
  // halves that tangent's chord.
  const Vec3 p0 = i > 0 ? at(i - 1) : at(i);
  const Vec3 p1 = at(i);
  const Vec3 p2 = at(i + 1);
  const Vec3 p3 = i < count - 2 ? at(i + 2) : at(i + 1);
  const Vec3 m0 = 0.5f * (p2 - p0);
  const Vec3 m1 = 0.5f * (p3 - p1);
  const float t2 = t * t;
  const float t3 = t2 * t;
  // At t 0 the weights leave just p1 and at t 1 just p2, so the curve passes through its control
  // points.
  return (2.0f * t3 - 3.0f * t2 + 1.0f) * p1 + (3.0f * t2 - 2.0f * t3) * p2 + (t3 - 2.0f * t2 + t) * m0 +
         (t3 - t2) * m1;
}

}  // namespace updraft::game
