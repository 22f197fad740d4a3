// Grouping the frame's mesh draws into instanced batches, the order they are
// drawn in, and drawing them.
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/DebugDraw.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Primitives.h"

namespace updraft {

// The shadow casters, the opaque draws (items_) and the transparent ones as
// batches, with the solid debug spheres after them; every instance is put on
// instances_ (each batch's go to the GL as it is drawn, BindInstances).
GLRenderer::FrameBatches GLRenderer::BatchDraws(std::vector<Item>& casters, std::vector<Item>& transparent) {
  FrameBatches out;
  instances_.clear();
  depthOf_.clear();
  out.shadow = MakeBatches(casters, false, true);
  out.opaque = MakeBatches(items_, true, true);
  OrderOpaque(out.opaque);
  std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  out.transparent = MakeBatches(transparent, true, false);
  if (!DebugDraw::spheres().empty()) {
    Mesh* sphere = Primitives::Get("Sphere").get();
    for (const auto& s : DebugDraw::spheres()) {
      out.debugSpheres.push_back({{sphere, 0, &debugMat_, false, false, instances_.size(), 1}, s.color});
      instances_.push_back(glm::translate(Mat4(1.0f), s.center) * glm::scale(Mat4(1.0f), Vec3(s.radius * 2)));
      depthOf_.push_back(0);
    }
  }
  return out;
}

// Groups repeated mesh+material pairs (by material too when byMaterial) into
// instanced batches, in the list's order unless sort; their instances go on
// instances_ and their view depths on depthOf_.
std::vector<GLRenderer::Batch> GLRenderer::MakeBatches(std::vector<Item>& list, bool byMaterial, bool sort) {
  if (sort)
    std::sort(list.begin(), list.end(), [byMaterial](const Item& a, const Item& b) {
      if (byMaterial && a.mat != b.mat) return a.mat < b.mat;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.sub != b.sub) return a.sub < b.sub;
      if (byMaterial && a.receive != b.receive) return a.receive < b.receive;
      if (byMaterial && a.sheet != b.sheet) return a.sheet < b.sheet;
      return a.depth < b.depth;  // front to back inside a batch
    });
  std::vector<Batch> out;
  for (const Item& it : list) {
    bool same = !out.empty() && out.back().mesh == it.mesh && out.back().sub == it.sub &&
                (!byMaterial || (out.back().mat == it.mat && out.back().receive == it.receive &&
                                 out.back().sheet == it.sheet)) &&
                sort;
    if (!same) out.push_back({it.mesh, it.sub, it.mat, it.receive, it.sheet, instances_.size(), 0});
    instances_.push_back(*it.model);
    depthOf_.push_back(it.depth);
    ++out.back().count;
  }
  return out;
}

// Opaque batches in drawing order: those off the shadow map first, as their
// vertices are worked out while the map is still being drawn; within each,
// level sheets (the ground) last and the rest nearest first (the sheets by
// their height from the eye, DrawOrder.h), so the depth test spares hidden
// pixels.
void GLRenderer::OrderOpaque(std::vector<Batch>& batches) const {
  std::vector<float> nearest;
  for (const Batch& b : batches) nearest.push_back(depthOf_[b.first]);
  std::vector<size_t> order(batches.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (batches[a].receive != batches[b].receive) return !batches[a].receive;
    if (batches[a].sheet != batches[b].sheet) return !batches[a].sheet;
    return nearest[a] < nearest[b];
  });
  std::vector<Batch> sorted;
  for (size_t i : order) sorted.push_back(batches[i]);
  batches.swap(sorted);
}

// The opaque batches, then the solid debug spheres. The shadow map is bound
// only for the batches that read it: using it waits until it is drawn.
void GLRenderer::DrawOpaque(const FrameBatches& batches, RenderStats& stats) {
  const std::vector<Batch>& opaque = batches.opaque;
  auto firstOnMap = std::find_if(opaque.begin(), opaque.end(), [](const Batch& b) { return b.receive; });
  DrawBatches(std::vector<Batch>(opaque.begin(), firstOnMap), false, stats);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  DrawBatches(std::vector<Batch>(firstOnMap, opaque.end()), false, stats);
  for (auto& [b, c] : batches.debugSpheres) {
    debugMat_.color = c;
    UseMaterial(debugMat_, false);
    BindInstances(*b.mesh, b.first, b.count);
    SubMesh sm = b.mesh->GetSubMesh(0);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT, nullptr, 1);
    ++stats.drawCalls;
  }
}

void GLRenderer::DrawBatches(const std::vector<Batch>& batches, bool depthOnly, RenderStats& stats) {
  Material* lastMat = nullptr;
  bool lastReceive = false;
  Program* lastProgram = nullptr;
  for (const Batch& b : batches) {
    SubMesh sm = b.mesh->GetSubMesh(b.sub);
    if (sm.indexCount == 0 || sm.firstIndex + sm.indexCount > b.mesh->indices.size()) continue;
    if (!depthOnly && (b.mat != lastMat || b.receive != lastReceive || current_ != lastProgram)) {
      UseMaterial(*b.mat, b.receive);
      lastMat = b.mat;
      lastReceive = b.receive;
      lastProgram = current_;
    }
    BindInstances(*b.mesh, b.first, b.count);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            (void*)(sm.firstIndex * sizeof(uint32_t)), static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(sm.indexCount / 3 * b.count);
    if (b.count > 1) ++stats.instancedBatches;
    if (!depthOnly) HandOverInPieces(sm.indexCount / 3 * b.count);
  }
}

void GLRenderer::HandOverInPieces(size_t triangles) {
  // A busy level is ten or so pieces a frame, each big enough that the
  // extra pass over the screen's tiles stays cheap.
  constexpr size_t kTrianglesAPiece = 5000;
  if (!handOverInPieces_) return;
  trianglesSinceFlush_ += triangles;
  if (trianglesSinceFlush_ < kTrianglesAPiece) return;
  trianglesSinceFlush_ = 0;
  glFlush();
}

void GLRenderer::BindInstances(Mesh& m, size_t first, size_t count) {
  gl::GpuMesh& g = Upload(m);
  if (g.slotsFrame != frame_) {
    g.slotsFrame = frame_;
    g.slotsUsed = 0;
  }
  if (g.slotsUsed == g.slots.size()) g.slots.push_back(NewInstanceSlot(g));
  const gl::InstanceSlot& slot = g.slots[g.slotsUsed++];
  glBindVertexArray(slot.vao);
  glBindBuffer(GL_ARRAY_BUFFER, slot.instances);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Mat4)), instances_.data() + first, GL_STREAM_DRAW);
}

}  // namespace updraft
