// What the camera sees: renderers inside the view (or casting a shadow into
// it), the part of the shadowed slice taken by receivers, and each draw's
// level of detail.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/Camera.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"

namespace updraft {

namespace gl {

std::array<Plane, 6> FrustumPlanes(const Mat4& m) {
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> out;
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vec3(p[i]));
    out[i] = {Vec3(p[i]) / len, p[i].w / len};
  }
  return out;
}

bool Inside(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const auto& pl : planes) {
    float r = glm::dot(b.extents, glm::abs(pl.n));
    if (glm::dot(pl.n, b.center) + pl.d + r < 0) return false;
  }
  return true;
}

}  // namespace gl

void GLRenderer::GatherSeen(RenderSystem& sys, const Camera& cam, RenderStats& stats, Vec3& recvLo, Vec3& recvHi) {
  seen_.clear();
  const float dist = light_ ? std::min(light_->shadowDistance, cam.farClipPlane) : 0.0f;
  // The slice of the view that gets shadows, as a box, and the part of it
  // taken by things that receive them.
  const float tanHalf = std::tan(cam.fieldOfView * 0.5f * math::kDeg2Rad);
  Bounds slice = Bounds::FromMinMax(cameraPos_, cameraPos_);
  for (float z : {cam.nearClipPlane, dist})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        slice.Encapsulate(cameraPos_ + cameraForward_ * z + cameraRight_ * (sx * z * tanHalf * aspect_) +
                          cameraUp_ * (sy * z * tanHalf));
  recvLo = Vec3(std::numeric_limits<float>::max());
  recvHi = Vec3(-std::numeric_limits<float>::max());
  for (MeshRenderer* r : sys.meshRenderers()) {
    if (!r->isActiveAndEnabled() || r->IsDestroyed()) continue;
    MeshFilter* f = r->filter();
    Mesh* mesh = f ? f->sharedMesh() : nullptr;
    if (!mesh || mesh->indices.empty()) continue;
    const Bounds& b = r->worldBounds();
    bool visible = gl::Inside(frustum_, b);
    if (visible) ++stats.visibleRenderers;
    else ++stats.culledRenderers;
    if (!visible && !(shadowOn_ && r->castShadows)) continue;
    seen_.push_back({r, mesh, &b, visible});
    if (shadowOn_ && visible && r->receiveShadows) {
      Vec3 lo = glm::max(b.min(), slice.min()), hi = glm::min(b.max(), slice.max());
      if (glm::all(glm::lessThanEqual(lo, hi))) {
        recvLo = glm::min(recvLo, lo);
        recvHi = glm::max(recvHi, hi);
      }
    }
  }
  HideFoggedOut(cam, stats);
}

// Past the fog's end everything is the fog's colour, the ground there too.
// What stands on the ground out there, seen against that ground, is fog on
// fog: it is left out (a long level has most of its props, coins and rings
// past the fog's end, and drawn they were the most of its frame). What is
// seen against the sky instead (a cloud, a ring above the horizon, the
// ground's far edge behind it) is a fog-coloured shape there and is kept.
// A corner of a renderer's box is against the ground when the line from the
// eye through it meets a level sheet in view within the far plane; the
// sheets are the ground's tiles, which cover the ground between them.
void GLRenderer::HideFoggedOut(const Camera& cam, RenderStats& stats) {
  if (!RenderSettings::fog || RenderSettings::fogEndDistance <= RenderSettings::fogStartDistance) return;
  const float fogEnd2 = RenderSettings::fogEndDistance * RenderSettings::fogEndDistance;
  const float far2 = cam.farClipPlane * cam.farClipPlane;
  std::vector<Bounds> sheets;
  for (const Seen& sn : seen_)
    if (sn.visible && sn.bounds->center.y < cameraPos_.y && draw_order::IsLevelSheet(*sn.bounds)) sheets.push_back(*sn.bounds);
  if (sheets.empty()) return;
  size_t last = 0;
  auto againstGround = [&](Vec3 p) {
    const Vec3 ray = p - cameraPos_;
    for (size_t k = 0; k < sheets.size(); ++k) {
      const Bounds& s = sheets[(last + k) % sheets.size()];
      if (ray.y >= 0) return false;
      const float t = (s.center.y - cameraPos_.y) / ray.y;
      const Vec3 hit = cameraPos_ + ray * t;
      if (std::abs(hit.x - s.center.x) > s.extents.x || std::abs(hit.z - s.center.z) > s.extents.z) continue;
      if (glm::dot(hit - cameraPos_, hit - cameraPos_) > far2) return false;
      last = (last + k) % sheets.size();
      return true;
    }
    return false;
  };
  for (Seen& sn : seen_) {
    if (!sn.visible) continue;
    const Bounds& b = *sn.bounds;
    const Vec3 gap = glm::max(glm::abs(cameraPos_ - b.center) - b.extents, Vec3(0.0f));
    if (glm::dot(gap, gap) <= fogEnd2 || draw_order::IsLevelSheet(b)) continue;
    const Vec3 lo = b.min(), hi = b.max();
    bool hidden = true;
    for (int i = 0; i < 8 && hidden; ++i)
      hidden = againstGround(Vec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
    if (!hidden) continue;
    sn.visible = false;
    --stats.visibleRenderers;
    ++stats.culledRenderers;
  }
}

// A level sheet is one colour under one sun: its stand-in with fewer cells
// (Mesh::coarse) differs only where the fog, worked out at the corners, is
// blended across a cell. Across a square cell w wide, the distance from the
// eye strays from that blend by at most w^2 / (4 d), where d is the nearest
// the eye comes to the cell (the distance curves by at most 1 / d, and each
// half of the cell lies within w / sqrt(2) of its corners' common centre);
// the fog only changes past its start, and no point of the sheet is nearer
// than its height below the eye. The stand-in is drawn while that is within
// half a percent of the fog's span (a ground tile's 20 m cells: 0.5% at the
// worst, under a colour level for the ground's greens against the fog; most
// of the ground is far less).
bool GLRenderer::CoarseSheetLooksTheSame(const Mesh& mesh, const Bounds& world) const {
  if (!RenderSettings::fog || RenderSettings::fogEndDistance <= RenderSettings::fogStartDistance) return true;
  const Vec3 local = mesh.bounds().extents;
  if (local.x <= 0 || local.z <= 0) return false;
  const float scale = std::max(world.extents.x / local.x, world.extents.z / local.z);
  const float cell = mesh.coarseCell * scale;
  const float nearest = std::max(std::abs(cameraPos_.y - world.center.y), RenderSettings::fogStartDistance);
  return cell * cell / (4 * nearest) <= 0.005f * (RenderSettings::fogEndDistance - RenderSettings::fogStartDistance);
}

void GLRenderer::GatherDraws(RenderStats& stats, std::vector<Item>& casters, std::vector<Item>& transparent) {
  items_.clear();
  for (size_t i = 0; i < seen_.size(); ++i) {
    const Seen& sn = seen_[i];
    MeshRenderer* r = sn.r;
    Mesh* mesh = sn.mesh;
    const Bounds& b = *sn.bounds;
    const Mat4* model = &r->transform().localToWorldMatrix();
    const bool visible = sn.visible;
    // On the shadow map: its shadow may land in view, or it may be
    // shadowed. Renderers off it draw without the shadow tap (it would
    // read lit everywhere), and so do those no shadow can reach.
    const bool onMap = shadowOn_ && (r->castShadows || r->receiveShadows) && reach_.OnMap(footprints_[i]);
    const bool casts = onMap && r->castShadows;
    const bool receives =
        onMap && r->receiveShadows && visible && (!mesh->convex || reach_.Reached(footprints_[i], r));
    if (receives) ++stats.shadowReceivers;
    if (!visible && !casts) continue;
    // The lod by the size across on screen (an overestimate: the box's
    // diagonal). Its shadow, about as big on screen, uses the same one.
    const float depth = glm::dot(b.center - cameraPos_, cameraForward_);
    Mesh* viewMesh = mesh;
    if (!mesh->lods.empty())
      viewMesh = mesh->ForPixels(2 * glm::length(b.extents) * pixelsPerUnitAtOne_ /
                                 std::max(glm::distance(b.center, cameraPos_), 1e-3f));
    const bool sheet = draw_order::IsLevelSheet(b);
    if (sheet && mesh->coarse && mesh->coarse->subMeshCount() == mesh->subMeshCount() && CoarseSheetLooksTheSame(*mesh, b))
      viewMesh = mesh->coarse.get();
    // Opaque draws go nearest first; level sheets by their height (DrawOrder.h).
    const float order = sheet ? draw_order::SheetOrder(b, cameraPos_) : depth;
    for (uint32_t s = 0; s < mesh->subMeshCount(); ++s) {
      Material* mat = r->DrawMaterial(s, mesh);
      if (casts && !mat->transparent()) casters.push_back({viewMesh, s, mat, model, 0, false, false});
      if (!visible) continue;
      if (mat->transparent()) transparent.push_back({viewMesh, s, mat, model, depth, receives, false});
      else items_.push_back({viewMesh, s, mat, model, order, receives, sheet});
    }
  }
  stats.shadowCasters = static_cast<int>(casters.size());
}

}  // namespace updraft
