#pragma once
// Triangle meshes on the CPU side. A mesh keeps positions, normals, vertex
// colours and texture coordinates per vertex, and one index range per
// sub-mesh (one sub-mesh per material slot of a renderer). The GPU copy is
// made by the renderer on first draw and remade when `version()` changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace updraft {

class Material;

// Axis-aligned box by centre and half size.
struct Bounds {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  static Bounds FromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  // The box around this one carried through `m`.
  Bounds Transformed(const Mat4& m) const;
  void Encapsulate(Vec3 p);
};

struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// What the renderer keeps for a mesh or texture; dropped with its owner.
struct GpuResource {
  virtual ~GpuResource() = default;
};

class Mesh {
 public:
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // empty: computed flat by RecalculateNormals
  std::vector<Color> colors;  // empty: white
  std::vector<Vec2> uvs;      // empty: zero
  std::vector<uint32_t> indices;
  std::vector<SubMesh> submeshes;  // empty: one sub-mesh over every index
  // Materials a model file gave its sub-meshes; renderers without authored
  // materials draw with these.
  std::vector<std::shared_ptr<Material>> defaultMaterials;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Smooth normals averaged over the triangles sharing each vertex.
  void RecalculateNormals();
  // Sub-mesh i (the whole index list when none were set).
  SubMesh GetSubMesh(size_t i) const;
  size_t subMeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
  size_t triangleCount() const { return indices.size() / 3; }

  // Call after changing the vertex or index lists: refreshes the bounds and
  // tells the renderer to upload again.
  void MarkChanged();
  uint32_t version() const { return version_; }

  // Coarser stand-ins, finest first: the renderer draws lods[i].mesh while
  // the mesh covers fewer than lods[i].belowPixels pixels across (on screen,
  // or on the shadow map). They must have the same sub-meshes and shape.
  // MarkChanged drops them, as they no longer match.
  struct Lod {
    std::shared_ptr<Mesh> mesh;
    float belowPixels = 0;
  };
  std::vector<Lod> lods;
  // The mesh to draw at this size in pixels: this one or one of its lods.
  Mesh* ForPixels(float pixels);

  // A flat mesh of one colour, one normal and texture coordinates that run
  // straight across it (the plane primitive) looks the same drawn with fewer
  // triangles, but for the fog, which is worked out at the corners: `coarse`
  // is such a stand-in, whose cells are `coarseCell` of this mesh's units
  // across. The renderer draws it where the fog stays within a fraction of
  // a colour level (GLCulling.cpp). MarkChanged drops it.
  std::shared_ptr<Mesh> coarse;
  float coarseCell = 0;

  // No face of a convex (or flat) mesh can hide another from the sun, so it
  // never shadows itself: lit faces only take shadows from other casters.
  // False unless the builder knows; MarkChanged clears it.
  bool convex = false;

  // Renderer-owned GPU copy.
  std::unique_ptr<GpuResource> gpu;

 private:
  Bounds bounds_;
  uint32_t version_ = 1;
};

}  // namespace updraft
