// The OpenGL ES 3.0 side of the renderer (WebGL 2 compatible: GLSL ES 3.00,
// no extensions). Everything here runs only with an attached context.
#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <limits>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/ImageIO.h"
#include "engine/render/Lighting.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Overlay.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShadowReach.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_easy_font.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace updraft {

// ---------------------------------------------------------------------------
// Context bookkeeping
// ---------------------------------------------------------------------------
namespace {
struct ContextState {
  bool active = false;
  int width = 0, height = 0;
  uint32_t generation = 0;
  RenderContext::Submission submission = RenderContext::Submission::Auto;
};
ContextState g_ctx;
}  // namespace

class GLRenderer;
namespace {
std::unique_ptr<GLRenderer>& Instance();
}

bool RenderContext::active() { return g_ctx.active; }
int RenderContext::width() { return g_ctx.width; }
int RenderContext::height() { return g_ctx.height; }
uint32_t RenderContext::generation() { return g_ctx.generation; }
void RenderContext::SetSubmission(Submission s) { g_ctx.submission = s; }
RenderContext::Submission RenderContext::submission() { return g_ctx.submission; }
void RenderContext::Resize(int width, int height) {
  g_ctx.width = width;
  g_ctx.height = height;
}

// ---------------------------------------------------------------------------
// Shaders
// ---------------------------------------------------------------------------
namespace {

// Meshes. The faces are flat and the light is one sun, so lighting and fog
// are worked out per vertex; a pixel is a shadow tap, a multiply and a mix.
// The vertex shader splits the lit colour into what stays in full shadow
// (vBase: ambient plus the part of the sun the shadow strength leaves) and
// what the shadow map takes away (vDirect). Variants, chosen per material:
//   SHADOW   the surface receives shadows (one hardware 2x2 PCF tap)
//   TEXTURE  the material has a main texture
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUVTransform;
uniform vec4 uColor;        // main colour x mask colour
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;         // 1 lit, 0 unlit
uniform float uOpaque;      // 1: alpha written as 1
uniform vec2 uShadow;       // strength (0 when not received), bias
uniform vec3 uCameraPos;
uniform vec3 uFog;          // start, 1 / (end - start), on
out vec4 vBase;             // rgb colour in full shadow, a alpha
out float vFog;             // fog amount (clamped per pixel)
#ifdef SHADOW
out vec3 vDirect;           // sunlight the shadow takes
out vec3 vShadow;
#endif
#ifdef TEXTURE
out vec2 vUV;
#endif
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  vec4 albedo = uColor * aColor;
  vec3 n = normalize(mat3(aModel) * aNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  vec3 sun = albedo.rgb * uLightColor * ndl;
  vec3 lit = albedo.rgb * uAmbient + sun * (1.0 - uShadow.x);
  vBase = vec4(mix(albedo.rgb, lit, uLit), max(albedo.a, uOpaque));
  vFog = uFog.z * (distance(w.xyz, uCameraPos) - uFog.x) * uFog.y;
#ifdef SHADOW
  vDirect = sun * (uShadow.x * uLit);
  vec4 l = uLightViewProj * w;  // orthographic: w is 1
  float bias = uShadow.y * (1.0 + 2.0 * (1.0 - ndl));
  vShadow = vec3(l.xy * 0.5 + 0.5, l.z * 0.5 + 0.5 - bias);
#endif
#ifdef TEXTURE
  vUV = aUV * uUVTransform.xy + uUVTransform.zw;
#endif
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFS = R"(
precision highp float;
precision highp sampler2DShadow;
uniform vec3 uFogColor;
uniform float uOpaque;
in vec4 vBase;
in float vFog;
#ifdef SHADOW
uniform sampler2DShadow uShadowMap;
in vec3 vDirect;
in vec3 vShadow;
#endif
#ifdef TEXTURE
uniform sampler2D uMainTex;
in vec2 vUV;
#endif
out vec4 fragColor;
void main() {
  vec4 c = vBase;
#ifdef SHADOW
  // Past the map's far side reads lit (float depth is compared unclamped).
  c.rgb += vDirect * texture(uShadowMap, vec3(vShadow.xy, min(vShadow.z, 1.0)));
#endif
#ifdef TEXTURE
  vec4 t = texture(uMainTex, vUV);
  c = vec4(c.rgb * t.rgb, max(c.a * t.a, uOpaque));
#endif
  fragColor = vec4(mix(c.rgb, uFogColor, clamp(vFog, 0.0, 1.0)), c.a);
}
)";

const char* kDepthVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// Depth only: the shadow map has no colour, so nothing is written here and
// the depth of every covered texel comes straight from the rasteriser.
const char* kDepthFS = R"(
precision mediump float;
void main() {}
)";

// The sky: a grid over the screen, drawn before the meshes, which cover it.
// The gradient is worked out at the grid's corners and blended across each
// cell (within a level of the exact curve at 32 rows); a pixel only takes
// its colour.
constexpr int kSkyColumns = 8, kSkyRows = 32;
const char* kSkyVS = R"(
uniform mat4 uInvViewProj;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
uniform float uExponent;
uniform vec2 uCells;  // columns, rows
out vec3 vColor;
const int kCorner[6] = int[6](0, 1, 2, 2, 1, 3);
void main() {
  int cell = gl_VertexID / 6, corner = kCorner[gl_VertexID - cell * 6];
  int columns = int(uCells.x);
  vec2 at = vec2(float(cell - (cell / columns) * columns + (corner & 1)), float(cell / columns + (corner >> 1)));
  vec2 p = at / uCells * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  float y = normalize(b.xyz / b.w - a.xyz / a.w).y;
  vColor = y >= 0.0 ? mix(uHorizon.rgb, uTop.rgb, pow(y, uExponent))
                    : mix(uHorizon.rgb, uBottom.rgb, pow(-y, uExponent));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Lines, trails, particles and debug shapes: coloured vertices, fogged.
const char* kColorVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vUV = aUV;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kColorFS = R"(
precision highp float;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uRound;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;
in vec4 vColor;
in vec2 vUV;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  vec4 c = vColor * uColor * texture(uMainTex, vUV);
  if (uRound > 0.5) {
    float r = length(vUV * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.5, 1.0, r);
  }
  if (uFog.z > 0.5) {
    float d = distance(vWorld, uCameraPos);
    c.rgb = mix(c.rgb, uFogColor, clamp((d - uFog.x) * uFog.y, 0.0, 1.0));
  }
  if (c.a <= 0.003) discard;
  fragColor = c;
}
)";

const char* kOverlayVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kOverlayFS = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Shader sources carry no version line: it comes first, then the variant's
// defines.
GLuint Compile(GLenum type, const char* defines, const char* src, const char* name) {
  GLuint s = glCreateShader(type);
  const char* parts[] = {"#version 300 es\n", defines, src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("Renderer: shader {} does not compile: {}", name, log);
  }
  return s;
}

struct Program {
  GLuint id = 0;
  int64_t frame = -1;  // the frame whose camera and light values it holds
  std::unordered_map<std::string, GLint> locations;
  GLint U(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locations[name] = l;
    return l;
  }
};

Program Link(const char* vs, const char* fs, const char* name, const char* defines = "") {
  Program p;
  GLuint v = Compile(GL_VERTEX_SHADER, defines, vs, name), f = Compile(GL_FRAGMENT_SHADER, defines, fs, name);
  p.id = glCreateProgram();
  glAttachShader(p.id, v);
  glAttachShader(p.id, f);
  glLinkProgram(p.id);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    Log::Error("Renderer: program {} does not link: {}", name, log);
  }
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// ---------------------------------------------------------------------------
// GPU copies of meshes and textures
// ---------------------------------------------------------------------------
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

struct GpuMesh : GpuResource {
  uint32_t generation = 0, version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  ~GpuMesh() override {
    if (generation == RenderContext::generation() && RenderContext::active()) {
      glDeleteVertexArrays(1, &vao);
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
    }
  }
};

struct GpuTexture : GpuResource {
  uint32_t generation = 0, version = 0;
  GLuint id = 0;
  ~GpuTexture() override {
    if (generation == RenderContext::generation() && RenderContext::active()) glDeleteTextures(1, &id);
  }
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(math::Clamp01(v) * 255.0f + 0.5f); }

struct Plane {
  Vec3 n;
  float d;
};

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

}  // namespace

// ---------------------------------------------------------------------------
// The renderer
// ---------------------------------------------------------------------------
class GLRenderer {
 public:
  GLRenderer() {
    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &dynamicBuffer_);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &dynamicVao_);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), (void*)offsetof(ColorVertex, pos));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex), (void*)offsetof(ColorVertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), (void*)offsetof(ColorVertex, uv));
    glBindVertexArray(0);
    white_ = Texture::Solid(1, 1, Color(1.0f));

    // Shadow map: a depth texture compared in the shader (hardware 2x2 PCF).
    // Float depth: a software sampler compares it as it is, where 24-bit
    // depth is unpacked at every tap.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("Renderer: shadow framebuffer incomplete; shadows off");
    else
      shadowsOk_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // See RenderContext::Submission.
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    softwareRasteriser_ = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
  }

  ~GLRenderer() {
    for (Program& p : mesh_) glDeleteProgram(p.id);
    for (Program* p : {&depth_, &sky_, &color_, &overlay_}) glDeleteProgram(p->id);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteBuffers(1, &dynamicBuffer_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &dynamicVao_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &shadowFbo_);
    white_.reset();
  }

  void Draw(Scene& scene, RenderSystem& sys, RenderStats& stats);
  void DrawText(const std::string& text, Vec2 topLeft, float scale, Color color);

 private:
  static constexpr int kShadowSize = 768;

  struct Item {
    Mesh* mesh;
    uint32_t sub;
    Material* mat;
    const Mat4* model;
    float depth;
    bool receive;
  };
  struct Batch {
    Mesh* mesh;
    uint32_t sub;
    Material* mat;
    bool receive;
    size_t first, count;  // into instances_
  };

  GpuMesh& Upload(Mesh& m);
  GLuint TextureId(Texture* t);
  void BindInstances(Mesh& m, size_t firstInstance);
  // Programs are linked the first time something needs them.
  Program& Use(Program& p, const char* vs, const char* fs, const char* name, const char* defines = "");
  Program& UseMesh(bool shadow, bool textured);
  void FrameUniforms(Program& p);
  // Picks the material's program variant and sets its values.
  void UseMaterial(Material& m, bool receive);
  void DrawBatches(const std::vector<Batch>& batches, bool depthOnly, RenderStats& stats);
  // Counts triangles submitted to the colour pass and flushes every so many.
  void HandOverInPieces(size_t triangles);
  void FitShadowCamera(Vec3 recvLo, Vec3 recvHi, Vec2& half, Mat4& lightView);
  void DrawEffects(RenderSystem& sys, RenderStats& stats);
  void DrawShadowMap(const std::vector<Batch>& casters, RenderStats& stats);
  std::vector<Batch> MakeBatches(std::vector<Item>& list, bool byMaterial, bool sort);
  void OrderOpaque(std::vector<Batch>& batches) const;
  // Clears the window's frame (to the sky's colour below the horizon when
  // that is one colour) and draws the sky.
  void ClearAndDrawSky(const Camera& cam, RenderStats& stats);
  // Draws the gradient sky, if the scene has one (the draw counts).
  bool DrawSky(const Mat4& viewProj);
  void DrawColorVerts(const std::vector<ColorVertex>& verts, GLenum mode, Material* mat, bool round, RenderStats& stats);
  void Ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths, const std::vector<Color>& colors,
              std::vector<ColorVertex>& out) const;

  Program mesh_[4];  // by variant: shadow x 2 + textured
  Program depth_, sky_, color_, overlay_;
  Program* current_ = nullptr;
  int64_t frame_ = 0;
  GLuint instanceBuffer_ = 0, dynamicBuffer_ = 0, emptyVao_ = 0, dynamicVao_ = 0;
  GLuint shadowTex_ = 0, shadowFbo_ = 0;
  bool shadowsOk_ = false;
  bool softwareRasteriser_ = false;
  bool handOverInPieces_ = false;  // this frame's way (RenderContext::Submission)
  size_t trianglesSinceFlush_ = 0;
  std::shared_ptr<Texture> white_;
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
  Vec3 cameraPos_{0.0f}, cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0};
  Vec3 lightDir_{0, -1, 0};
  Color lightColor_{1.0f};
  bool shadowOn_ = false;
  float shadowStrength_ = 0, shadowBias_ = 0.002f;
};

namespace {
std::unique_ptr<GLRenderer>& Instance() {
  static std::unique_ptr<GLRenderer> r;
  return r;
}
GLRenderer* Renderer() {
  if (!g_ctx.active) return nullptr;
  auto& r = Instance();
  if (!r) r = std::make_unique<GLRenderer>();
  return r.get();
}
}  // namespace

void RenderContext::Attach(int width, int height) {
  Instance().reset();
  g_ctx.active = true;
  g_ctx.width = width;
  g_ctx.height = height;
  ++g_ctx.generation;
}

void RenderContext::Detach() {
  if (!g_ctx.active) return;
  Instance().reset();
  g_ctx.active = false;
}

GpuMesh& GLRenderer::Upload(Mesh& m) {
  auto* g = dynamic_cast<GpuMesh*>(m.gpu.get());
  if (g && g->generation == g_ctx.generation && g->version == m.version()) return *g;
  if (!g || g->generation != g_ctx.generation) {
    auto fresh = std::make_unique<GpuMesh>();
    if (g && g->generation != g_ctx.generation) g->generation = 0;  // names of a dead context: forget them
    g = fresh.get();
    m.gpu = std::move(fresh);
    g->generation = g_ctx.generation;
    glGenVertexArrays(1, &g->vao);
    glGenBuffers(1, &g->vbo);
    glGenBuffers(1, &g->ibo);
  }
  g->version = m.version();
  std::vector<MeshVertex> v(m.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const Vec3& p = m.positions[i];
    Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    Color c = i < m.colors.size() ? m.colors[i] : Color(1.0f);
    Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
    v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}, {uv.x, uv.y}};
  }
  glBindVertexArray(g->vao);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
  for (int c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(4 + c);
    glVertexAttribDivisor(4 + c, 1);
  }
  // Indices that point past the vertices would read out of bounds: drop them.
  std::vector<uint32_t> idx = m.indices;
  for (auto& i : idx)
    if (i >= v.size()) i = 0;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  return *g;
}

GLuint GLRenderer::TextureId(Texture* t) {
  if (!t || t->width <= 0 || t->height <= 0 ||
      t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
    t = white_.get();
  auto* g = dynamic_cast<GpuTexture*>(t->gpu.get());
  if (g && g->generation == g_ctx.generation && g->version == t->version()) return g->id;
  if (!g || g->generation != g_ctx.generation) {
    if (g) g->generation = 0;
    auto fresh = std::make_unique<GpuTexture>();
    g = fresh.get();
    t->gpu = std::move(fresh);
    g->generation = g_ctx.generation;
    glGenTextures(1, &g->id);
  }
  g->version = t->version();
  glBindTexture(GL_TEXTURE_2D, g->id);
  // Our pixels are top row first; GL's first row is the bottom (v = 0).
  std::vector<uint8_t> flipped(t->pixels.size());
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
    for (int i = 1; lw > 1 || lh > 1; ++i) {
      int nw = std::max(lw / 2, 1), nh = std::max(lh / 2, 1);
      next.assign(static_cast<size_t>(nw) * nh * 4, 0);
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
          for (int c = 0; c < 4; ++c) {
            int x0 = std::min(2 * x, lw - 1), x1 = std::min(2 * x + 1, lw - 1);
            int y0 = std::min(2 * y, lh - 1), y1 = std::min(2 * y + 1, lh - 1);
            auto at = [&](int px, int py) { return int(level[(static_cast<size_t>(py) * lw + px) * 4 + c]); };
            next[(static_cast<size_t>(y) * nw + x) * 4 + c] =
                static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
          }
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
      level.swap(next);
      lw = nw;
      lh = nh;
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->filterNearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filterNearest ? GL_NEAREST : GL_LINEAR);
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return g->id;
}

void GLRenderer::BindInstances(Mesh& m, size_t firstInstance) {
  GpuMesh& g = Upload(m);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  size_t base = firstInstance * sizeof(Mat4);
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), (void*)(base + c * sizeof(Vec4)));
}

Program& GLRenderer::Use(Program& p, const char* vs, const char* fs, const char* name, const char* defines) {
  if (!p.id) p = Link(vs, fs, name, defines);
  if (current_ != &p) {
    glUseProgram(p.id);
    current_ = &p;
  }
  if (p.frame != frame_) {
    FrameUniforms(p);
    p.frame = frame_;
  }
  return p;
}

Program& GLRenderer::UseMesh(bool shadow, bool textured) {
  static const char* kDefines[4] = {"", "#define TEXTURE 1\n", "#define SHADOW 1\n",
                                    "#define SHADOW 1\n#define TEXTURE 1\n"};
  int v = (shadow ? 2 : 0) + (textured ? 1 : 0);
  return Use(mesh_[v], kMeshVS, kMeshFS, "mesh", kDefines[v]);
}

void GLRenderer::FrameUniforms(Program& p) {
  glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
  glUniform3fv(p.U("uLightDir"), 1, glm::value_ptr(lightDir_));
  glUniform3f(p.U("uLightColor"), lightColor_.r, lightColor_.g, lightColor_.b);
  Color a = RenderSettings::ambientLight;
  glUniform3f(p.U("uAmbient"), a.r, a.g, a.b);
  glUniform3fv(p.U("uCameraPos"), 1, glm::value_ptr(cameraPos_));
  Color f = RenderSettings::fogColor;
  glUniform3f(p.U("uFogColor"), f.r, f.g, f.b);
  float span = std::max(RenderSettings::fogEndDistance - RenderSettings::fogStartDistance, 0.001f);
  glUniform3f(p.U("uFog"), RenderSettings::fogStartDistance, 1.0f / span, RenderSettings::fog ? 1.0f : 0.0f);
  glUniform1i(p.U("uMainTex"), 0);
  glUniform1i(p.U("uShadowMap"), 1);
}

void GLRenderer::UseMaterial(Material& m, bool receive) {
  const bool shadow = shadowOn_ && receive && m.lit(), textured = m.mainTexture != nullptr;
  Program& p = UseMesh(shadow, textured);
  Color c = m.color;
  if (m.HasColor("_MaskColor")) c *= m.GetColor("_MaskColor");
  glUniform4fv(p.U("uColor"), 1, glm::value_ptr(c));
  glUniform1f(p.U("uLit"), m.lit() ? 1.0f : 0.0f);
  glUniform1f(p.U("uOpaque"), m.transparent() ? 0.0f : 1.0f);
  glUniform2f(p.U("uShadow"), shadow ? shadowStrength_ : 0.0f, shadowBias_);
  if (textured) {
    glUniform4f(p.U("uUVTransform"), m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                m.mainTextureOffset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureId(m.mainTexture.get()));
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
    BindInstances(*b.mesh, b.first);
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

// A gradient sky whose bottom colour is its horizon colour is that one
// colour everywhere below the horizon.
static bool FlatBelowHorizon(Material& sky, Color& horizon) {
  horizon = sky.HasColor("_HorizonColor") ? sky.GetColor("_HorizonColor") : Color(0.8f, 0.9f, 1, 1);
  return !sky.HasColor("_BottomColor") || sky.GetColor("_BottomColor") == horizon;
}

void GLRenderer::ClearAndDrawSky(const Camera& cam, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(g_ctx.width, 1), std::max(g_ctx.height, 1));
  Color bg = cam.backgroundColor;
  // A sky that is one colour below the horizon leaves it to the clear.
  if (Material* sky = RenderSettings::skybox.get(); sky && sky->shaderKind() == ShaderKind::SkyGradient) {
    Color flat;
    if (FlatBelowHorizon(*sky, flat)) bg = flat;
  }
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (DrawSky(viewProj_)) ++stats.drawCalls;
}

bool GLRenderer::DrawSky(const Mat4& viewProj) {
  Material* sky = RenderSettings::skybox.get();
  if (!sky || sky->shaderKind() != ShaderKind::SkyGradient) return false;
  // First, with no depth test: the meshes drawn after cover it. It is the
  // first work a software rasteriser gets while the meshes are prepared;
  // drawn last it was a tail the frame waited for, and the few pixels it
  // now shades behind tall meshes cost less than that.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  Use(sky_, kSkyVS, kSkyFS, "sky");
  Mat4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(sky_.U("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  auto colorOr = [&](const char* name, Color fallback) { return sky->HasColor(name) ? sky->GetColor(name) : fallback; };
  Color top = colorOr("_TopColor", Color(0.25f, 0.5f, 0.9f, 1)), hor = colorOr("_HorizonColor", Color(0.8f, 0.9f, 1, 1)),
        bot = colorOr("_BottomColor", hor);
  glUniform4fv(sky_.U("uTop"), 1, glm::value_ptr(top));
  glUniform4fv(sky_.U("uHorizon"), 1, glm::value_ptr(hor));
  glUniform4fv(sky_.U("uBottom"), 1, glm::value_ptr(bot));
  glUniform1f(sky_.U("uExponent"), std::max(sky->GetFloat("_Exponent", 1.0f), 0.01f));
  glUniform2f(sky_.U("uCells"), float(kSkyColumns), float(kSkyRows));
  // Below the horizon such a sky is the horizon colour, which the frame was
  // cleared to: rows of cells wholly down there are not drawn. Same corner
  // directions as the vertex shader.
  int firstCell = 0, endCell = kSkyColumns * kSkyRows;
  if (Color flat; FlatBelowHorizon(*sky, flat)) {
    auto upward = [&](int cx, int cy) {
      Vec2 p = Vec2(float(cx) / kSkyColumns, float(cy) / kSkyRows) * 2.0f - 1.0f;
      Vec4 a = inv * Vec4(p, -1.0f, 1.0f), b = inv * Vec4(p, 1.0f, 1.0f);
      return (Vec3(b) / b.w - Vec3(a) / a.w).y > 0.0f;
    };
    std::vector<bool> rowUp(kSkyRows + 1);
    for (int cy = 0; cy <= kSkyRows; ++cy)
      for (int cx = 0; cx <= kSkyColumns && !rowUp[cy]; ++cx) rowUp[cy] = upward(cx, cy);
    int first = -1, last = -1;
    for (int cy = 0; cy < kSkyRows; ++cy)
      if (rowUp[cy] || rowUp[cy + 1]) {
        if (first < 0) first = cy;
        last = cy;
      }
    firstCell = first < 0 ? 0 : first * kSkyColumns;
    endCell = first < 0 ? 0 : (last + 1) * kSkyColumns;
  }
  glBindVertexArray(emptyVao_);
  if (endCell > firstCell) glDrawArrays(GL_TRIANGLES, 6 * firstCell, 6 * (endCell - firstCell));
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  return true;
}

void GLRenderer::DrawColorVerts(const std::vector<ColorVertex>& verts, GLenum mode, Material* mat, bool round,
                                RenderStats& stats) {
  if (verts.empty()) return;
  Use(color_, kColorVS, kColorFS, "color");
  Color c = mat ? mat->color : Color(1.0f);
  glUniform4fv(color_.U("uColor"), 1, glm::value_ptr(c));
  glUniform1f(color_.U("uRound"), round ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureId(mat ? mat->mainTexture.get() : nullptr));
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ColorVertex)), verts.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
  ++stats.drawCalls;
  if (mode == GL_TRIANGLES) stats.triangles += static_cast<int>(verts.size() / 3);
}

void GLRenderer::Ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths,
                        const std::vector<Color>& colors, std::vector<ColorVertex>& out) const {
  size_t n = pts.size();
  if (n < 2) return;
  std::vector<Vec3> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    Vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    Vec3 toCam = cameraPos_ - pts[i];
    Vec3 side = math::Normalize(glm::cross(t, toCam));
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

// The shadow camera: a box fitted around what receives shadows in the
// slice (recvLo..recvHi), seen along the light. Sets lightViewProj_ and
// gives the map's half size in metres (across, up) and the light's view.
void GLRenderer::FitShadowCamera(Vec3 recvLo, Vec3 recvHi, Vec2& half, Mat4& lightView) {
  half = Vec2(1.0f);
  lightView = Mat4(1.0f);
  lightViewProj_ = Mat4(1.0f);
  if (!shadowOn_) return;
  Vec3 up = std::abs(lightDir_.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 rot = glm::lookAt(Vec3(0.0f), lightDir_, up);
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int i = 0; i < 8; ++i) {
    Vec3 corner((i & 1) ? recvHi.x : recvLo.x, (i & 2) ? recvHi.y : recvLo.y, (i & 4) ? recvHi.z : recvLo.z);
    Vec3 lc = Vec3(rot * Vec4(corner, 1.0f));
    lo = glm::min(lo, lc);
    hi = glm::max(hi, lc);
  }
  // Sizes in whole steps and the centre on whole texels, so the map's
  // texels stay put on the ground while the camera moves.
  constexpr float kStep = 4.0f;
  half = Vec2(std::ceil((hi.x - lo.x) * 0.5f / kStep + 0.01f) * kStep,
              std::ceil((hi.y - lo.y) * 0.5f / kStep + 0.01f) * kStep);
  Vec2 texel = 2.0f * half / float(kShadowSize);
  Vec3 lc = (lo + hi) * 0.5f;
  lc.x = std::floor(lc.x / texel.x) * texel.x;
  lc.y = std::floor(lc.y / texel.y) * texel.y;
  Vec3 center = Vec3(glm::inverse(rot) * Vec4(lc, 1.0f));
  // Casters up to 100 m towards the light from the receivers throw shadows.
  float depthHalf = (hi.z - lo.z) * 0.5f, back = depthHalf + 100.0f;
  lightView = glm::lookAt(center - lightDir_ * back, center, up);
  Mat4 lightProj = glm::ortho(-half.x, half.x, -half.y, half.y, 0.1f, back + depthHalf + 1.0f);
  lightViewProj_ = lightProj * lightView;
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
      return a.depth < b.depth;  // front to back inside a batch
    });
  std::vector<Batch> out;
  for (const Item& it : list) {
    bool same = !out.empty() && out.back().mesh == it.mesh && out.back().sub == it.sub &&
                (!byMaterial || (out.back().mat == it.mat && out.back().receive == it.receive)) && sort;
    if (!same) out.push_back({it.mesh, it.sub, it.mat, it.receive, instances_.size(), 0});
    instances_.push_back(*it.model);
    depthOf_.push_back(it.depth);
    ++out.back().count;
  }
  return out;
}

// Opaque batches in drawing order: those off the shadow map first, as their
// vertices are worked out while the map is still being drawn; nearest first
// within each, so the depth test spares hidden pixels.
void GLRenderer::OrderOpaque(std::vector<Batch>& batches) const {
  std::vector<float> nearest;
  for (const Batch& b : batches) nearest.push_back(depthOf_[b.first]);
  std::vector<size_t> order(batches.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (batches[a].receive != batches[b].receive) return !batches[a].receive;
    return nearest[a] < nearest[b];
  });
  std::vector<Batch> sorted;
  for (size_t i : order) sorted.push_back(batches[i]);
  batches.swap(sorted);
}

// The casters' depth seen from the light. Leaves the window's framebuffer
// bound and front faces culled.
void GLRenderer::DrawShadowMap(const std::vector<Batch>& casters, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The outermost texels stay at the far depth: lookups past the map's
  // edge clamp onto them and read as lit, with no bounds test per pixel.
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, kShadowSize - 2, kShadowSize - 2);
  // Only faces towards the light are nearest to it: the far sides of
  // closed casters would be hidden anyway. The light's view (a
  // right-handed look-at in our left-handed world) is mirrored, so the
  // faces towards it wind the other way round on the map.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  Use(depth_, kDepthVS, kDepthFS, "depth");
  glUniformMatrix4fv(depth_.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
  DrawBatches(casters, true, stats);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(g_ctx.width, 1), std::max(g_ctx.height, 1));
}

// Lines, trails, particles and debug lines, blended over the meshes.
void GLRenderer::DrawEffects(RenderSystem& sys, RenderStats& stats) {
  glDisable(GL_CULL_FACE);
  for (LineRenderer* l : sys.lineRenderers()) {
    if (!l->isActiveAndEnabled()) continue;
    std::vector<Vec3> pts = l->WorldPoints();
    if (pts.size() < 2) continue;
    std::vector<float> widths(pts.size());
    std::vector<Color> colors(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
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
      Color c = p.color * math::Lerp(Color(1.0f), ps->endColor, t);
      float s = p.size * math::LerpUnclamped(1.0f, ps->endSize, t) * 0.5f;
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
    glDisable(GL_DEPTH_TEST);
    DrawColorVerts(verts_, GL_LINES, nullptr, false, stats);
  }
}

void GLRenderer::Draw(Scene& scene, RenderSystem& sys, RenderStats& stats) {
  stats = {};
  ++frame_;
  trianglesSinceFlush_ = 0;
  using Submission = RenderContext::Submission;
  handOverInPieces_ = g_ctx.submission == Submission::InPieces ||
                      (g_ctx.submission == Submission::Auto && softwareRasteriser_);
  current_ = nullptr;
  const int w = std::max(g_ctx.width, 1), h = std::max(g_ctx.height, 1);
  Camera* cam = sys.ViewCamera(scene);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // y up, +z forward, x right: front faces wind clockwise on screen
  if (!cam) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    const float aspect = float(w) / float(h);
    Mat4 view = cam->viewMatrix(), proj = cam->projectionMatrix(aspect);
    viewProj_ = proj * view;
    cameraPos_ = cam->transform().position();
    cameraRight_ = cam->transform().right();
    cameraUp_ = cam->transform().up();
    Vec3 camFwd = cam->transform().forward();
    auto planes = FrustumPlanes(viewProj_);
    // Pixels across of one unit at one unit's distance.
    const float pixelsPerUnitAtOne = float(h) / (2 * std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad));

    // --- Light and shadow camera -------------------------------------------
    Light* light = Light::main();
    if (light && light->gameObject().scene().isTemplateStore) light = nullptr;
    lightDir_ = light ? math::Normalize(light->direction()) : Vec3(0, -1, 0);
    if (lightDir_ == Vec3(0.0f)) lightDir_ = Vec3(0, -1, 0);
    lightColor_ = light ? light->color * light->intensity : Color(0.0f);
    shadowOn_ = light && light->shadows && shadowsOk_ && light->shadowStrength > 0;
    shadowStrength_ = light ? math::Clamp01(light->shadowStrength) : 0.0f;
    shadowBias_ = light ? light->shadowBias : 0.002f;
    // Handed over in pieces, the rasteriser clears and draws the sky while
    // the rest of the frame is prepared.
    if (handOverInPieces_) {
      ClearAndDrawSky(*cam, stats);
      glFlush();
    }

    // --- What is in view ----------------------------------------------------
    seen_.clear();
    const float dist = light ? std::min(light->shadowDistance, cam->farClipPlane) : 0.0f;
    // The slice of the view that gets shadows, as a box, and the part of it
    // taken by things that receive them.
    const float tanHalf = std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad);
    Bounds slice = Bounds::FromMinMax(cameraPos_, cameraPos_);
    for (float z : {cam->nearClipPlane, dist})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
          slice.Encapsulate(cameraPos_ + camFwd * z + cameraRight_ * (sx * z * tanHalf * aspect) +
                            cameraUp_ * (sy * z * tanHalf));
    Vec3 recvLo(std::numeric_limits<float>::max()), recvHi(-std::numeric_limits<float>::max());
    for (MeshRenderer* r : sys.meshRenderers()) {
      if (!r->isActiveAndEnabled() || r->IsDestroyed()) continue;
      MeshFilter* f = r->filter();
      Mesh* mesh = f ? f->sharedMesh() : nullptr;
      if (!mesh || mesh->indices.empty()) continue;
      const Bounds& b = r->worldBounds();
      bool visible = Inside(planes, b);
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

    // --- Shadow camera ------------------------------------------------------
    Vec2 half(1.0f);  // half size of the map in metres, across and up
    Mat4 lightView{1.0f};
    if (shadowOn_ && recvLo.x > recvHi.x) shadowOn_ = false;  // nothing near to shadow
    FitShadowCamera(recvLo, recvHi, half, lightView);

    // --- Where shadows can fall: the casters' footprints on the map --------
    footprints_.resize(seen_.size());
    if (shadowOn_) {
      reach_.Reset(half);
      for (size_t i = 0; i < seen_.size(); ++i) {
        const Seen& sn = seen_[i];
        if (!sn.r->castShadows && !sn.r->receiveShadows) continue;
        footprints_[i] = ShadowReach::Of(*sn.bounds, lightView);
        if (sn.r->castShadows) reach_.AddCaster(footprints_[i], sn.r);
      }
    }

    // --- Gather mesh draws --------------------------------------------------
    items_.clear();
    std::vector<Item> casters, transparent;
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
      const float depth = glm::dot(b.center - cameraPos_, camFwd);
      Mesh* viewMesh = mesh;
      if (!mesh->lods.empty())
        viewMesh = mesh->ForPixels(2 * glm::length(b.extents) * pixelsPerUnitAtOne /
                                   std::max(glm::distance(b.center, cameraPos_), 1e-3f));
      for (uint32_t s = 0; s < mesh->subMeshCount(); ++s) {
        Material* mat = r->DrawMaterial(s, mesh);
        if (casts && !mat->transparent()) casters.push_back({viewMesh, s, mat, model, 0, false});
        if (!visible) continue;
        if (mat->transparent()) transparent.push_back({viewMesh, s, mat, model, depth, receives});
        else items_.push_back({viewMesh, s, mat, model, depth, receives});
      }
    }
    stats.shadowCasters = static_cast<int>(casters.size());

    // Group repeated mesh+material pairs into instanced batches.
    instances_.clear();
    depthOf_.clear();
    std::vector<Batch> shadowBatches = MakeBatches(casters, false, true);
    std::vector<Batch> opaqueBatches = MakeBatches(items_, true, true);
    OrderOpaque(opaqueBatches);
    std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    std::vector<Batch> transparentBatches = MakeBatches(transparent, true, false);
    // Solid debug spheres: one instance each, unlit.
    static Material debugMat("Unlit");
    std::vector<std::pair<Batch, Color>> debugSpheres;
    if (!DebugDraw::spheres().empty()) {
      Mesh* sphere = Primitives::Get("Sphere").get();
      for (const auto& s : DebugDraw::spheres()) {
        debugSpheres.push_back({{sphere, 0, &debugMat, false, instances_.size(), 1}, s.color});
        instances_.push_back(glm::translate(Mat4(1.0f), s.center) * glm::scale(Mat4(1.0f), Vec3(s.radius * 2)));
        depthOf_.push_back(0);
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Mat4)), instances_.data(),
                 GL_STREAM_DRAW);

    // --- 1. Shadow map -------------------------------------------------------
    if (shadowOn_) DrawShadowMap(shadowBatches, stats);

    // --- 2. The sky, then opaque meshes front to back ------------------------
    if (!handOverInPieces_) ClearAndDrawSky(*cam, stats);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The shadow map is bound only for the batches that read it: using it
    // waits until it is drawn.
    auto firstOnMap = std::find_if(opaqueBatches.begin(), opaqueBatches.end(), [](const Batch& b) { return b.receive; });
    DrawBatches(std::vector<Batch>(opaqueBatches.begin(), firstOnMap), false, stats);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    DrawBatches(std::vector<Batch>(firstOnMap, opaqueBatches.end()), false, stats);
    for (auto& [b, c] : debugSpheres) {
      debugMat.color = c;
      UseMaterial(debugMat, false);
      BindInstances(*b.mesh, b.first);
      SubMesh sm = b.mesh->GetSubMesh(0);
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT, nullptr, 1);
      ++stats.drawCalls;
    }

    // --- 3. Transparent things ------------------------------------------------
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!transparentBatches.empty()) DrawBatches(transparentBatches, false, stats);
    DrawEffects(sys, stats);
  }
  // The state promised in RenderSystem.h.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(0);
  current_ = nullptr;
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glFrontFace(GL_CCW);
  static bool reported = false;
  if (GLenum err = glGetError(); err != GL_NO_ERROR && !reported) {
    reported = true;
    Log::Error("Renderer: GL error 0x{:x} during the frame", static_cast<unsigned>(err));
  }
}

void GLRenderer::DrawText(const std::string& text, Vec2 topLeft, float scale, Color color) {
  if (text.empty()) return;
  static std::vector<char> buf;
  buf.resize(std::max<size_t>(text.size() * 270 + 64, 4096));
  unsigned char rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  std::string copy = text;
  int quads = stb_easy_font_print(0, 0, copy.data(), rgba, buf.data(), static_cast<int>(buf.size()));
  struct EF {
    float x, y, z;
    uint8_t c[4];
  };
  const EF* q = reinterpret_cast<const EF*>(buf.data());
  std::vector<ColorVertex> v;
  v.reserve(quads * 6);
  for (int i = 0; i < quads; ++i)
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const EF& e = q[i * 4 + k];
      v.push_back({{topLeft.x + e.x * scale, topLeft.y + e.y * scale, 0}, {e.c[0], e.c[1], e.c[2], e.c[3]}, {0, 0}});
    }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, g_ctx.width, g_ctx.height);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Use(overlay_, kOverlayVS, kOverlayFS, "overlay");
  glUniform2f(overlay_.U("uScreen"), float(std::max(g_ctx.width, 1)), float(std::max(g_ctx.height, 1)));
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(ColorVertex)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
  glUseProgram(0);
  current_ = nullptr;
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------
// RenderSystem
// ---------------------------------------------------------------------------
void RenderSystem::AfterUpdate(Scene&) {
  float dt = Time::deltaTime();
  // Index loop: an effect may be switched off from inside another's step.
  for (size_t i = 0; i < particles_.size(); ++i)
    if (particles_[i]->isActiveAndEnabled()) particles_[i]->Simulate(dt);
}

void RenderSystem::AfterLateUpdate(Scene&) {
  float now = Time::time();
  for (size_t i = 0; i < trails_.size(); ++i)
    if (trails_[i]->isActiveAndEnabled()) trails_[i]->Sample(now);
}

Camera* RenderSystem::ViewCamera(Scene& scene) const {
  Camera* m = Camera::main();
  if (m && &m->gameObject().scene() == &scene) return m;
  for (Camera* c : Camera::allCameras())
    if (&c->gameObject().scene() == &scene) return c;
  return nullptr;
}

void RenderSystem::Render(Scene& scene) {
  GLRenderer* r = Renderer();
  if (!r) return;
  r->Draw(scene, *this, stats_);
  ++framesDrawn_;
  DebugDraw::EndFrame();
}

void RenderSystem::BeginTick(Scene&) {
  // Nothing will draw the debug shapes of a headless run.
  if (!RenderContext::active()) DebugDraw::Clear();
}

void DrawOverlayText(const std::string& text, Vec2 topLeft, float scale, Color color) {
  if (GLRenderer* r = Renderer()) r->DrawText(text, topLeft, scale, color);
}

bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!g_ctx.active || g_ctx.width <= 0 || g_ctx.height <= 0) return false;
  width = g_ctx.width;
  height = g_ctx.height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) std::memcpy(&rgba[y * row], &raw[(height - 1 - y) * row], row);
  return true;
}

bool SaveScreenshot(const std::string& file) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadFramebuffer(px, w, h)) {
    Log::Error("Screenshot: no GL context to read {} from", file);
    return false;
  }
  return WritePng(file, w, h, px);
}

}  // namespace updraft
