// GPU copies of meshes and textures, made on first use and again when the
// mesh or texture changes or the context is new.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/render/GLRenderer.h"

namespace updraft {

using gl::GpuMesh;
using gl::GpuTexture;
using gl::MeshVertex;
using gl::ToByte;

// Deletes the GL names only while the context that made them is the current one. Names are plain
// numbers, and a newer context can have given the same numbers to other objects.
gl::GpuMesh::~GpuMesh() {
  if (generation == RenderContext::generation() && RenderContext::active()) {
    for (const InstanceSlot& s : slots) {
      glDeleteVertexArrays(1, &s.vao);
      glDeleteBuffers(1, &s.instances);
    }
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
}

gl::GpuTexture::~GpuTexture() {
  if (generation == RenderContext::generation() && RenderContext::active()) glDeleteTextures(1, &id);
}

// Returns at once when both context and version match. A new version refills the same buffers, so
// existing slots stay valid; a new context gets a fresh GpuMesh with new names and no slots. The
// reference is to an object owned by m.gpu.
GpuMesh& GLRenderer::Upload(Mesh& m) {
  auto* g = dynamic_cast<GpuMesh*>(m.gpu.get());
  if (g && g->generation == gl::Context().generation && g->version == m.version()) return *g;
  if (!g || g->generation != gl::Context().generation) {
    auto fresh = std::make_unique<GpuMesh>();
    if (g && g->generation != gl::Context().generation) g->generation = 0;  // names of a dead context: forget them
    g = fresh.get();
    // Destroys the old GpuMesh, whose generation therefore had to be changed first; g already
    // points at the new one.
    m.gpu = std::move(fresh);
    g->generation = gl::Context().generation;
    glGenBuffers(1, &g->vbo);
    glGenBuffers(1, &g->ibo);
  }
  g->version = m.version();
  std::vector<MeshVertex> v(m.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const Vec3& p = m.positions[i];
    // The positions set the vertex count. Shorter attribute lists are filled in with an upward
    // normal, white and a zero uv.
    Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    Color c = i < m.colors.size() ? m.colors[i] : Color(1.0f);
    Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
    v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}, {uv.x, uv.y}};
  }
  // The slots' vertex arrays point at these two buffers by name, so new
  // contents need no re-pointing.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
  // Indices that point past the vertices would read out of bounds: drop them.
  std::vector<uint32_t> idx = m.indices;
  // A bad index becomes 0 instead of being removed, so the count and the place of every later
  // index stay the same.
  for (auto& i : idx)
    if (i >= v.size()) i = 0;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  // The index buffer binding belongs to the bound vertex array. None is bound here, so this does
  // not detach a slot's indices.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return *g;
}

// The attribute locations match those in kMeshVS. The instance buffer has no contents yet: the
// pointers only record its name and offsets.
gl::InstanceSlot GLRenderer::NewInstanceSlot(const GpuMesh& g) {
  gl::InstanceSlot s;
  glGenVertexArrays(1, &s.vao);
  glGenBuffers(1, &s.instances);
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
  glBindBuffer(GL_ARRAY_BUFFER, s.instances);
  // A mat4 attribute takes four locations, one per column: column 2 is location 6, 32 bytes in.
  // The divisor steps it once per instance instead of per vertex.
  for (int c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(4 + c);
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), (void*)(c * sizeof(Vec4)));
    glVertexAttribDivisor(4 + c, 1);
  }
  // Recorded in the vertex array, so it must come before the unbinding.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBindVertexArray(0);
  return s;
}

// Unusable textures fall back to white_. The texture is bound only when it is uploaded, so callers
// cannot count on the returned name being bound.
GLuint GLRenderer::TextureId(Texture* t) {
  if (!t || t->width <= 0 || t->height <= 0 ||
      t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
    t = white_.get();
  auto* g = dynamic_cast<GpuTexture*>(t->gpu.get());
  if (g && g->generation == gl::Context().generation && g->version == t->version()) return g->id;
  if (!g || g->generation != gl::Context().generation) {
    if (g) g->generation = 0;
    auto fresh = std::make_unique<GpuTexture>();
    g = fresh.get();
    t->gpu = std::move(fresh);
    g->generation = gl::Context().generation;
    glGenTextures(1, &g->id);
  }
  g->version = t->version();
  glBindTexture(GL_TEXTURE_2D, g->id);
  // Our pixels are top row first; GL's first row is the bottom (v = 0).
  std::vector<uint8_t> flipped(t->pixels.size());
  // Bytes in a row. With a height of 4, row 0 of the flipped copy is row 3 of the pixels.
  size_t row = static_cast<size_t>(t->width) * 4;
  for (int y = 0; y < t->height; ++y)
    std::memcpy(&flipped[y * row], &t->pixels[(t->height - 1 - y) * row], row);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  // Mipmaps averaged here rather than by glGenerateMipmap: a software GL
  // builds a blit program for that the first time, a tenth of a second of
  // start-up for a 16x16 picture.
  if (!t->filterNearest) {
    std::vector<uint8_t> level = std::move(flipped), next;
    int lw = t->width, lh = t->height;
    // Runs until both sides are 1, since mipmapped filtering needs the whole chain: 16x4 gives
    // 8x2, 4x1, 2x1 and 1x1.
    for (int i = 1; lw > 1 || lh > 1; ++i) {
      int nw = std::max(lw / 2, 1), nh = std::max(lh / 2, 1);
      next.assign(static_cast<size_t>(nw) * nh * 4, 0);
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
          for (int c = 0; c < 4; ++c) {
            // Clamping makes a side that is already 1 count its only texel twice.
            int x0 = std::min(2 * x, lw - 1), x1 = std::min(2 * x + 1, lw - 1);
            int y0 = std::min(2 * y, lh - 1), y1 = std::min(2 * y + 1, lh - 1);
            auto at = [&](int px, int py) { return int(level[(static_cast<size_t>(py) * lw + px) * 4 + c]); };
            // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42, and 44 / 4 gives 11.
            next[(static_cast<size_t>(y) * nw + x) * 4 + c] =
                static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
          }
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
      level.swap(next);
      lw = nw;
      lh = nh;
    }
  }
  // Nearest filtering reads level 0 alone, so it needs no mipmaps. Filter and wrap are set only on
  // upload: changing them takes effect with a new version or context.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->filterNearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filterNearest ? GL_NEAREST : GL_LINEAR);
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return g->id;
}

}  // namespace updraft
