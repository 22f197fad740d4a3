// Lines, trails, particles and debug lines: coloured vertices, fogged and
// blended over the meshes.
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Time.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaderSources.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace updraft {

using namespace gl;

// Lines, trails, particles and debug lines, blended over the meshes.
void GLRenderer::DrawEffects(RenderSystem& sys, RenderStats& stats) {
  // Culling, on for the opaque meshes, must be off here: front faces wind clockwise, while the
  // particle quads below wind counter-clockwise on screen and a ribbon may wind either way.
  glDisable(GL_CULL_FACE);
  for (LineRenderer* l : sys.lineRenderers()) {
    if (!l->isActiveAndEnabled()) continue;
    std::vector<Vec3> pts = l->WorldPoints();
    if (pts.size() < 2) continue;
    std::vector<float> widths(pts.size());
    std::vector<Color> colors(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      // The blend goes by point index, not by length along the line: of five points the third gets
      // 2 / 4 = 0.5, however unevenly they are spaced.
      float t = pts.size() > 1 ? float(i) / float(pts.size() - 1) : 0;
      widths[i] = math::LerpUnclamped(l->startWidth, l->endWidth, t);
      colors[i] = math::Lerp(l->startColor, l->endColor, t);
    }
    verts_.clear();
    Ribbon(pts, widths, colors, verts_);
    DrawColorVerts(verts_, GL_TRIANGLES, l->material.get(), false, stats);
  }
  float now = Time::time();
  for (TrailRenderer* tr : sys.trailRenderers()) {
    if (!tr->isActiveAndEnabled()) continue;
    std::vector<Vec3> pts;
    std::vector<float> ages;
    for (const auto& p : tr->points()) {
      pts.push_back(p.position);
      ages.push_back(now - p.time);
    }
    // While the trail emits, the ribbon is carried on to where the object is now with a point of
    // age 0. It goes into this frame's copy only, and is left out when the newest point is already
    // within 1e-4 of it.
    if (tr->emitting && (pts.empty() || glm::distance(pts.back(), tr->transform().position()) > 1e-4f)) {
      pts.push_back(tr->transform().position());
      ages.push_back(0);
    }
    if (pts.size() < 2) continue;
    std::vector<float> widths(pts.size());
    std::vector<Color> colors(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      // Head (newest) at start values, tail (oldest) at end values.
      float t = tr->time > 0 ? math::Clamp01(ages[i] / tr->time) : 1.0f;
      widths[i] = math::LerpUnclamped(tr->startWidth, tr->endWidth, t);
      colors[i] = math::Lerp(tr->startColor, tr->endColor, t);
    }
    verts_.clear();
    Ribbon(pts, widths, colors, verts_);
    DrawColorVerts(verts_, GL_TRIANGLES, tr->material.get(), false, stats);
  }
  for (ParticleSystem* ps : sys.particleSystems()) {
    if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
    verts_.clear();
    const Mat4& local = ps->transform().localToWorldMatrix();
    for (const auto& p : ps->particles()) {
      float t = math::Clamp01(p.age / p.lifetime);
      // The end colour and end size are factors on the particle's own values, not targets. With
      // size 2 and endSize 0, halfway through its life a particle gets s = 2 * 0.5 * 0.5 = 0.5,
      // half the quad's side.
      Color c = p.color * math::Lerp(Color(1.0f), ps->endColor, t);
      float s = p.size * math::LerpUnclamped(1.0f, ps->endSize, t) * 0.5f;
      // Particles kept in local space move with the system's transform, but only their positions
      // go through it: its scale does not change the size of the quads.
      Vec3 pos = ps->main.worldSpace ? p.position : Vec3(local * Vec4(p.position, 1.0f));
      Vec3 r = cameraRight_ * s, u = cameraUp_ * s;
      ColorVertex q[4];
      Vec3 corners[4] = {pos - r - u, pos + r - u, pos + r + u, pos - r + u};
      Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k)
        q[k] = {{corners[k].x, corners[k].y, corners[k].z}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)},
                {uvs[k].x, uvs[k].y}};
      for (int k : {0, 1, 2, 0, 2, 3}) verts_.push_back(q[k]);
    }
    stats.particles += ps->particleCount();
    DrawColorVerts(verts_, GL_TRIANGLES, ps->material.get(), true, stats);
  }
  if (!DebugDraw::lines().empty()) {
    verts_.clear();
    for (const auto& l : DebugDraw::lines()) {
      ColorVertex a{{l.a.x, l.a.y, l.a.z}, {ToByte(l.color.r), ToByte(l.color.g), ToByte(l.color.b), ToByte(l.color.a)}, {0.5f, 0.5f}};
      ColorVertex b = a;
      b.pos[0] = l.b.x;
      b.pos[1] = l.b.y;
      b.pos[2] = l.b.z;
      verts_.push_back(a);
      verts_.push_back(b);
    }
    // Debug lines show through whatever stands before them. They come last because depth testing
    // stays off from here until the next BeginFrame.
    glDisable(GL_DEPTH_TEST);
    DrawColorVerts(verts_, GL_LINES, nullptr, false, stats);
  }
}

// Sends one batch through the shared dynamic buffer, tinted by the material's colour, or by white
// without a material.
void GLRenderer::DrawColorVerts(const std::vector<ColorVertex>& verts, GLenum mode, Material* mat, bool round,
                                RenderStats& stats) {
  if (verts.empty()) return;
  // The program has to be in use before the uniforms are set, since glUniform calls write to the
  // current program.
  Use(color_, kColorVS, kColorFS, "color");
  Color c = mat ? mat->color : Color(1.0f);
  glUniform4fv(color_.U("uColor"), 1, glm::value_ptr(c));
  glUniform1f(color_.U("uRound"), round ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureId(mat ? mat->mainTexture.get() : nullptr));
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  // The vertex array does not record the GL_ARRAY_BUFFER binding, hence the bind above. Each call
  // replaces the buffer's whole contents, so effects and overlay text can share it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ColorVertex)), verts.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
  ++stats.drawCalls;
  if (mode == GL_TRIANGLES) stats.triangles += static_cast<int>(verts.size() / 3);
}

// Builds a strip that turns its flat side to the eye and appends it to out, which the caller
// clears. A line of n points gives 6 * (n - 1) vertices: 4 points make 18.
void GLRenderer::Ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths,
                        const std::vector<Color>& colors, std::vector<ColorVertex>& out) const {
  size_t n = pts.size();
  if (n < 2) return;
  std::vector<Vec3> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    // The direction at a point runs from its previous to its next neighbour, with the ends
    // standing in for a missing one. Both segments at a bend share the same two edge points, so no
    // gap opens between them.
    Vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    Vec3 toCam = cameraPos_ - pts[i];
    Vec3 side = math::Normalize(glm::cross(t, toCam));
    // The cross product vanishes where the line runs straight at the eye or the neighbours
    // coincide; without a fallback the ribbon would have no width there.
    if (side == Vec3(0.0f)) side = cameraRight_;
    left[i] = pts[i] - side * (widths[i] * 0.5f);
    right[i] = pts[i] + side * (widths[i] * 0.5f);
  }
  auto V = [&](Vec3 p, Color c, float u) {
    out.push_back({{p.x, p.y, p.z}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}, {u, 0.5f}});
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    V(left[i], colors[i], 0);
    V(right[i], colors[i], 1);
    V(right[i + 1], colors[i + 1], 1);
    V(left[i], colors[i], 0);
    V(right[i + 1], colors[i + 1], 1);
    V(left[i + 1], colors[i + 1], 0);
  }
}

}  // namespace updraft
