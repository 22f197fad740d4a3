#pragma once
// The OpenGL ES 3.0 side of the renderer (WebGL 2 compatible: GLSL ES 3.00,
// no extensions). Everything here runs only with an attached context
// (RenderContext). Private to engine/render; one concept a file:
//   GLRenderer.cpp      the renderer's GL objects, reading the frame back
//                       (the context's bookkeeping and the glue to
//                       RenderSystem are RenderContext.cpp, without GL)
//   GLFrame.cpp         one frame, its steps in order (written once there)
//   GLPrograms.cpp      shader programs, their variants and uniforms
//                       (sources in GLShaderSources.cpp, compiling in GLProgram.cpp)
//   GLCulling.cpp       what is in view, and the level of detail drawn
//   GLShadows.cpp       the shadow camera, where shadows can fall, the map
//   GLBatching.cpp      instanced batches, their order and their draws
//   GLResources.cpp     GPU copies of meshes and textures
//   GLSky.cpp           the clear and the gradient sky
//   GLEffects.cpp       lines, trails, particles and debug lines
//   GLOverlayText.cpp   text drawn over the frame
#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShadowReach.h"
#include "engine/render/Texture.h"

namespace updraft {

class Camera;
class Light;
class MeshRenderer;
class Scene;

namespace gl {

using ContextState = RenderContext::State;
inline ContextState& Context() { return RenderContext::state(); }

struct MeshVertex {
  float pos[3];
  float normal[3];
  uint8_t color[4];
  float uv[2];
};
static_assert(sizeof(MeshVertex) == 36);

struct ColorVertex {
  float pos[3];
  uint8_t color[4];
  float uv[2];
};
static_assert(sizeof(ColorVertex) == 24);

// The k-th batch of a mesh in a frame draws through the mesh's k-th slot: a
// vertex array over the mesh's buffers and a buffer of its own holding the
// batch's instance matrices from offset 0. A slot's arrays are pointed once
// and never again: a software GL (Mesa's) takes a vertex array re-pointed a
// few times for a "dynamic" one and lays its vertex streams out anew, which
// is one more vertex program compiled at its next draw.
struct InstanceSlot {
  GLuint vao = 0, instances = 0;
};

struct GpuMesh : GpuResource {
  uint32_t generation = 0, version = 0;
  GLuint vbo = 0, ibo = 0;
  std::vector<InstanceSlot> slots;
  int64_t slotsFrame = -1;  // the frame slotsUsed counts in
  size_t slotsUsed = 0;
  ~GpuMesh() override;
};

struct GpuTexture : GpuResource {
  uint32_t generation = 0, version = 0;
  GLuint id = 0;
  ~GpuTexture() override;
};

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(math::Clamp01(v) * 255.0f + 0.5f); }

struct Plane {
  Vec3 n;
  float d;
};
std::array<Plane, 6> FrustumPlanes(const Mat4& m);
bool Inside(const std::array<Plane, 6>& planes, const Bounds& b);

}  // namespace gl

class GLRenderer : public RenderBackend {
 public:
  GLRenderer();
  ~GLRenderer() override;

  void Draw(Scene& scene, RenderSystem& sys, RenderStats& stats) override;
  void DrawText(const std::string& text, Vec2 topLeft, float scale, Color color) override;
  void ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override;

 private:
  using Program = gl::Program;
  using ColorVertex = gl::ColorVertex;
  static constexpr int kShadowSize = 768;

  struct Item {
    Mesh* mesh;
    uint32_t sub;
    Material* mat;
    const Mat4* model;
    float depth;
    bool receive;
    bool sheet;  // a level sheet (DrawOrder.h): drawn after the rest
  };
  struct Batch {
    Mesh* mesh;
    uint32_t sub;
    Material* mat;
    bool receive;
    bool sheet;
    size_t first, count;  // into instances_
  };
  // The frame's draws, grouped, with their instances uploaded.
  struct FrameBatches {
    std::vector<Batch> shadow, opaque, transparent;
    std::vector<std::pair<Batch, Color>> debugSpheres;  // solid debug shapes, one instance each, unlit
  };

  // --- The frame's steps (GLFrame.cpp and the files named beside them) ---
  void BeginFrame(RenderStats& stats);
  void DrawScene(const Camera& cam, RenderSystem& sys, RenderStats& stats);
  void EndFrame();
  void SetView(const Camera& cam);
  void SetLight();
  // GLCulling.cpp: renderers in view or casting a shadow into seen_, and
  // the box taken by those in view that receive shadows.
  void GatherSeen(RenderSystem& sys, const Camera& cam, RenderStats& stats, Vec3& recvLo, Vec3& recvHi);
  // Takes out of view what is past the fog's end and seen against the ground.
  void HideFoggedOut(const Camera& cam, RenderStats& stats);
  // The mesh draws of seen_ at their levels of detail: opaque into items_.
  void GatherDraws(RenderStats& stats, std::vector<Item>& casters, std::vector<Item>& transparent);
  // Whether a level sheet drawn with its mesh's coarse stand-in looks the same.
  bool CoarseSheetLooksTheSame(const Mesh& mesh, const Bounds& world) const;
  // GLShadows.cpp
  void FitShadowCamera(Vec3 recvLo, Vec3 recvHi, Vec2& half, Mat4& lightView);
  void ReachShadows(Vec2 half, const Mat4& lightView);
  void DrawShadowMap(const std::vector<Batch>& casters, RenderStats& stats);
  // GLBatching.cpp
  FrameBatches BatchDraws(std::vector<Item>& casters, std::vector<Item>& transparent);
  std::vector<Batch> MakeBatches(std::vector<Item>& list, bool byMaterial, bool sort);
  void OrderOpaque(std::vector<Batch>& batches) const;
  void DrawOpaque(const FrameBatches& batches, RenderStats& stats);
  void DrawBatches(const std::vector<Batch>& batches, bool depthOnly, RenderStats& stats);
  // Binds a slot of the mesh holding instances_[first, first + count).
  void BindInstances(Mesh& m, size_t first, size_t count);
  // Counts triangles submitted to the colour pass and flushes every so many.
  void HandOverInPieces(size_t triangles);
  // GLResources.cpp
  gl::GpuMesh& Upload(Mesh& m);
  gl::InstanceSlot NewInstanceSlot(const gl::GpuMesh& g);
  GLuint TextureId(Texture* t);
  // GLPrograms.cpp. Programs are linked the first time something needs them.
  Program& Use(Program& p, const char* vs, const char* fs, const char* name, const char* defines = "");
  Program& UseMesh(bool shadow, bool textured);
  void FrameUniforms(Program& p);
  // Picks the material's program variant and sets its values.
  void UseMaterial(Material& m, bool receive);
  // GLSky.cpp. Clears the window's frame (to the sky's colour below the
  // horizon when that is one colour) and draws the sky.
  void ClearAndDrawSky(const Camera& cam, RenderStats& stats);
  // Clears the window's frame, colour, depth and stencil, to `color`.
  static void ClearFrame(const Color& color);
  // Draws the gradient sky, if the scene has one (the draw counts).
  bool DrawSky(const Mat4& viewProj);
  // GLEffects.cpp
  void DrawEffects(RenderSystem& sys, RenderStats& stats);
  void DrawColorVerts(const std::vector<ColorVertex>& verts, GLenum mode, Material* mat, bool round, RenderStats& stats);
  void Ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths, const std::vector<Color>& colors,
              std::vector<ColorVertex>& out) const;

  Program mesh_[4];  // by variant: shadow x 2 + textured
  Program depth_, sky_, color_, overlay_;
  Program* current_ = nullptr;
  int64_t frame_ = 0;
  GLuint dynamicBuffer_ = 0, emptyVao_ = 0, dynamicVao_ = 0;
  GLuint shadowTex_ = 0, shadowFbo_ = 0;
  bool shadowsOk_ = false;
  bool softwareRasteriser_ = false;
  bool handOverInPieces_ = false;  // this frame's way (RenderContext::Submission)
  size_t trianglesSinceFlush_ = 0;
  std::shared_ptr<Texture> white_;
  Material debugMat_{"Unlit"};
  std::vector<Mat4> instances_;
  std::vector<float> depthOf_;  // view depth of each instance
  std::vector<Item> items_;
  // Renderers in view or casting a shadow, this frame.
  struct Seen {
    MeshRenderer* r;
    Mesh* mesh;
    const Bounds* bounds;
    bool visible;
  };
  std::vector<Seen> seen_;
  std::vector<ShadowReach::Footprint> footprints_;  // of seen_, when shadows are on
  ShadowReach reach_;
  std::vector<ColorVertex> verts_;

  // Frame values
  Mat4 viewProj_{1.0f}, lightViewProj_{1.0f};
  Vec3 cameraPos_{0.0f}, cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0}, cameraForward_{0, 0, 1};
  std::array<gl::Plane, 6> frustum_{};
  float aspect_ = 1.0f;
  float pixelsPerUnitAtOne_ = 1.0f;  // pixels across of one unit at one unit's distance
  const Light* light_ = nullptr;
  Vec3 lightDir_{0, -1, 0};
  Color lightColor_{1.0f};
  bool shadowOn_ = false;
  float shadowStrength_ = 0, shadowBias_ = 0.002f;
};


}  // namespace updraft
