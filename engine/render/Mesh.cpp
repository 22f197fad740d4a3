#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace updraft {

Bounds Bounds::Transformed(const Mat4& m) const {
  Vec3 c = Vec3(m * Vec4(center, 1.0f));
  Vec3 e{0.0f};
  // Absolute values let each axis add its full reach: a unit cube turned 45 degrees about y gets x
  // extent 0.354 + 0.354 = 0.707.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::fabs(m[j][i]) * extents[j];
  return {c, e};
}

void Bounds::Encapsulate(Vec3 p) {
  Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
  *this = FromMinMax(lo, hi);
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = positions[0], hi = positions[0];
  for (const auto& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left unnormalised, so larger triangles weigh more in the sum.
    Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  // Vertices with no usable triangle point up, which avoids a division by zero.
  for (auto& n : normals) {
    float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
  }
}

SubMesh Mesh::GetSubMesh(size_t i) const {
  if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return submeshes[std::min(i, submeshes.size() - 1)];
}

void Mesh::MarkChanged() {
  RecalculateBounds();
  ++version_;
  lods.clear();
  coarse.reset();
  coarseCell = 0;
  convex = false;
}

Mesh* Mesh::ForPixels(float pixels) {
  Mesh* m = this;
  // The last match wins: with limits 64 and 32, 20 pixels passes both and takes the second.
  for (const Lod& l : lods)
    if (l.mesh && pixels < l.belowPixels && l.mesh->subMeshCount() == subMeshCount()) m = l.mesh.get();
  return m;
}

}  // namespace updraft
