#pragma once
// Lines and trails, drawn as camera-facing ribbons.
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderAssets.h"

namespace updraft {

// A polyline through `positions` (world space, or the object's local space
// when useWorldSpace is false); `loop` closes it back to the first point.
class LineRenderer : public Component {
  UPDRAFT_COMPONENT(LineRenderer)
 public:
  std::vector<Vec3> positions;
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f, endWidth = 0.1f;
  Color startColor{1.0f}, endColor{1.0f};
  MaterialRef material;  // optional; colour and transparency come from it too

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  void SetPosition(int index, Vec3 p);
  void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
  void SetWidth(float w) { startWidth = endWidth = w; }
  void SetColor(Color c) { startColor = endColor = c; }
  // The points in world space (the loop's closing point included).
  std::vector<Vec3> WorldPoints() const;
};

// A ribbon left behind a moving object: points older than `time` seconds
// fade out and are dropped.
class TrailRenderer : public Component {
  UPDRAFT_COMPONENT(TrailRenderer)
 public:
  float time = 1.0f;
  float startWidth = 0.3f, endWidth = 0.0f;
  Color startColor{1.0f}, endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float minVertexDistance = 0.1f;
  bool emitting = true;
  MaterialRef material;

  struct Point {
    Vec3 position;
    float time;  // Time::time() when laid down
  };

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }
  const std::deque<Point>& points() const { return points_; }
  // Lays down a point where the object is once it has moved
  // minVertexDistance, and drops expired ones (the render system calls it
  // after LateUpdate each tick). While emitting, the drawn ribbon runs on
  // from the last point to where the object is now.
  void Sample(float now);

 private:
  std::deque<Point> points_;
};

}  // namespace updraft
