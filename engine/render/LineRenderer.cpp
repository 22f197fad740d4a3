/*
 * Holds the point data for lines and trails, which register with their scene's render system while
 * enabled. A line converts its stored points to world space on request. A trail records its
 * object's position over time through repeated sampling, and forgets its points when disabled.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderSystem.h"

namespace updraft {

void LineRenderer::Visit(FieldVisitor& v) {
  Field(v, "positions", positions);
  Field(v, "useWorldSpace", useWorldSpace);
  Field(v, "loop", loop);
  Field(v, "startWidth", startWidth);
  Field(v, "endWidth", endWidth);
  Field(v, "startColor", startColor);
  Field(v, "endColor", endColor);
  Field(v, "material", material);
}

void LineRenderer::OnEnable() { RenderSystem::Of(gameObject().scene()).Add(this); }
void LineRenderer::OnDisable() { RenderSystem::Of(gameObject().scene()).Remove(this); }

void LineRenderer::SetPosition(int index, Vec3 p) {
  if (index < 0 || index >= positionCount()) return;
  positions[static_cast<size_t>(index)] = p;
}

std::vector<Vec3> LineRenderer::WorldPoints() const {
  std::vector<Vec3> out;
  // One extra slot for the closing point.
  out.reserve(positions.size() + 1);
  for (const auto& p : positions) out.push_back(useWorldSpace ? p : transform().TransformPoint(p));
  // Two points are not closed, since the way back would only retrace the same segment.
  if (loop && out.size() > 2) out.push_back(out.front());
  return out;
}

void TrailRenderer::Visit(FieldVisitor& v) {
  Field(v, "time", time);
  Field(v, "startWidth", startWidth);
  Field(v, "endWidth", endWidth);
  Field(v, "startColor", startColor);
  Field(v, "endColor", endColor);
  Field(v, "minVertexDistance", minVertexDistance);
  Field(v, "emitting", emitting);
  Field(v, "material", material);
}

void TrailRenderer::OnEnable() { RenderSystem::Of(gameObject().scene()).Add(this); }
void TrailRenderer::OnDisable() {
  RenderSystem::Of(gameObject().scene()).Remove(this);
  points_.clear();
}

// Points are added in time order, so expired ones are all at the front. They are dropped even when
// not emitting, which lets a stopped trail run out.
void TrailRenderer::Sample(float now) {
  while (!points_.empty() && now - points_.front().time > time) points_.pop_front();
  if (!emitting) return;
  Vec3 p = transform().position();
  if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance) {
    points_.push_back({p, now});
  }
  // Bounded even for a very long trail time.
  while (points_.size() > 2000) points_.pop_front();
}

}  // namespace updraft
