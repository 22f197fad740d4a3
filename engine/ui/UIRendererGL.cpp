#include <GLES3/gl3.h>
#ifndef __EMSCRIPTEN__
#include <GLES3/gl31.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIRenderer.h"

namespace updraft {
namespace {

// The UI's GL drawer; the GPU copies of textures are made on first use and
// refreshed when their pixels change.
class GLUIRenderer : public UIRenderer {
 public:
  GLUIRenderer() = default;
  ~GLUIRenderer() override;
  GLUIRenderer(const GLUIRenderer&) = delete;
  GLUIRenderer& operator=(const GLUIRenderer&) = delete;
  bool Draw(const UIDrawList& list, float screenW, float screenH) override;

  static bool Current();
  static void CurrentViewport(int& width, int& height);

 private:
  bool Init();
  bool InitPipelines();
  void Use(int mode);
  bool ready_ = false;
  bool failed_ = false;
  static constexpr int kModes = 3;  // QuadMode's values
  uint32_t program_[kModes] = {0, 0, 0}, vao_ = 0, vbo_ = 0, ibo_ = 0;
  int screenLoc_[kModes] = {-1, -1, -1}, texLoc_[kModes] = {-1, -1, -1};
  // Where the context has program pipelines (OpenGL ES 3.1): one vertex
  // program shared by the three modes' fragment programs, so the driver
  // builds the vertex stage once instead of once a mode (a software
  // rasteriser's costliest build at a cold start). program_ then holds the
  // fragment programs.
#ifndef __EMSCRIPTEN__
  uint32_t vertexProgram_ = 0, pipeline_[kModes] = {0, 0, 0};
  int vertexScreenLoc_ = -1;
#endif
  uint32_t whiteTex_ = 0;
  size_t indexQuads_ = 0;
  std::vector<uint32_t> ownedTextures_;
};

const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shape;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shape = a_shape;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program a quad mode (MODE: 0 textured, 1 glyph distance field, 2
// rounded rectangle whose half size is v_shape.xy and corner radius v_shape.z,
// in pixels), each run of quads of one mode drawn with its own. With the mode
// read per pixel a software rasteriser ran all three modes' code (texture
// taps and all) for every pixel, and a full-screen dimmer or panel is most
// of a screen's pixels.
//
// Every mode reads the same inputs, v_shape.xyz included: a textured or text
// quad carries zeros there (UIDrawList::AddQuad), so adding them changes no
// pixel. A software rasteriser builds its triangle-setup code for each set
// of fragment inputs it meets and never keeps it between runs; with one set
// the UI's first draw builds it once instead of twice.
const char* kFragment = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shape;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
#if MODE == 0
  o_color = texture(u_tex, v_uv) * v_color + vec4(v_shape.xyz, 0.0);
#elif MODE == 1
  float d = texture(u_tex, v_uv).r;
  float w = max(fwidth(d) * 0.7, 0.0001);
  o_color = vec4(v_color.rgb + v_shape.xyz, v_color.a * smoothstep(0.5 - w, 0.5 + w, d));
#else
  vec2 q = abs(v_uv) - (v_shape.xy - vec2(v_shape.z));
  float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_shape.z;
  o_color = vec4(v_color.rgb, v_color.a * clamp(0.5 - dist, 0.0, 1.0));
#endif
}
)";
void Upload(UITexture& t) {
  if (t.glHandle == 0 || !glIsTexture(t.glHandle)) {
    GLuint id = 0;
    glGenTextures(1, &id);
    t.glHandle = id;
    t.glVersion = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glBindTexture(GL_TEXTURE_2D, t.glHandle);
  }
  if (t.glVersion == t.version) return;
  const bool single = t.channels == 1;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, single ? GL_R8 : GL_RGBA8, t.width, t.height, 0, single ? GL_RED : GL_RGBA,
               GL_UNSIGNED_BYTE, t.pixels.empty() ? nullptr : t.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  t.glVersion = t.version;
}

GLUIRenderer::~GLUIRenderer() {
  if (!ready_ || !Current()) return;
  for (uint32_t p : program_) glDeleteProgram(p);
#ifndef __EMSCRIPTEN__
  if (vertexProgram_) {
    glDeleteProgram(vertexProgram_);
    glDeleteProgramPipelines(kModes, pipeline_);
  }
#endif
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &whiteTex_);
}

bool GLUIRenderer::Current() {
  const GLubyte* v = glGetString(GL_VERSION);
  return v != nullptr;
}

void GLUIRenderer::CurrentViewport(int& width, int& height) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  width = vp[2];
  height = vp[3];
}

bool gSharedVertexStage = true;  // UseGLUIRenderer's choice

static const char* kModeDefines[3] = {"#define MODE 0\n", "#define MODE 1\n", "#define MODE 2\n"};

bool GLUIRenderer::InitPipelines() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  if (!gSharedVertexStage) return false;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major * 10 + minor < 31) return false;
  auto make = [](GLenum stage, const std::string& text) {
    const char* p = text.c_str();
    GLuint id = glCreateShaderProgramv(stage, 1, &p);
    return gl::ProgramLinked(id) ? id : (glDeleteProgram(id), 0u);
  };
  vertexProgram_ = make(GL_VERTEX_SHADER, UIVertexShaderText());
  bool ok = vertexProgram_ != 0;
  for (int m = 0; m < kModes && ok; ++m) ok = (program_[m] = make(GL_FRAGMENT_SHADER, UIFragmentShaderText(m))) != 0;
  if (ok) {
    glGenProgramPipelines(kModes, pipeline_);
    for (int m = 0; m < kModes; ++m) {
      glUseProgramStages(pipeline_[m], GL_VERTEX_SHADER_BIT, vertexProgram_);
      glUseProgramStages(pipeline_[m], GL_FRAGMENT_SHADER_BIT, program_[m]);
      glValidateProgramPipeline(pipeline_[m]);
      GLint valid = 0;
      glGetProgramPipelineiv(pipeline_[m], GL_VALIDATE_STATUS, &valid);
      ok = ok && valid;
      texLoc_[m] = glGetUniformLocation(program_[m], "u_tex");
    }
    vertexScreenLoc_ = glGetUniformLocation(vertexProgram_, "u_screen");
  }
  if (!ok) {
    // The three whole programs instead.
    for (uint32_t& p : program_) glDeleteProgram(std::exchange(p, 0u));
    if (pipeline_[0]) glDeleteProgramPipelines(kModes, pipeline_);
    for (uint32_t& p : pipeline_) p = 0;
    glDeleteProgram(std::exchange(vertexProgram_, 0u));
    glGetError();
    Log::Info("UI: no program pipelines; three whole programs are used");
  }
  return ok;
#endif
}

void GLUIRenderer::Use(int mode) {
#ifndef __EMSCRIPTEN__
  if (vertexProgram_) {
    glUseProgram(0);
    glBindProgramPipeline(pipeline_[mode]);
    return;
  }
#endif
  glUseProgram(program_[mode]);
}

bool GLUIRenderer::Init() {
  if (!InitPipelines()) {
    for (int m = 0; m < kModes; ++m) {
      program_[m] = gl::LinkProgram(kVertex, kFragment, "ui", kModeDefines[m], "UI");
      if (!gl::ProgramLinked(program_[m])) return false;
      screenLoc_[m] = glGetUniformLocation(program_[m], "u_screen");
      texLoc_[m] = glGetUniformLocation(program_[m], "u_tex");
    }
  }

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(UIVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, halfW)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

bool GLUIRenderer::Draw(const UIDrawList& list, float screenW, float screenH) {
  if (failed_ || !Current()) return false;
  if (!ready_) {
    ready_ = Init();
    if (!ready_) {
      failed_ = true;
      return false;
    }
  }
  if (list.batches.empty() || screenW <= 0 || screenH <= 0) return true;
  const size_t quads = list.quadCount();

  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UIVertex)), list.vertices.data(),
               GL_STREAM_DRAW);
  if (quads > indexQuads_) {
    size_t n = std::max<size_t>(quads, 256);
    std::vector<uint32_t> idx(n * 6);
    for (size_t q = 0; q < n; ++q) {
      auto b = static_cast<uint32_t>(q * 4);
      uint32_t* o = &idx[q * 6];
      o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    indexQuads_ = n;
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
#ifndef __EMSCRIPTEN__
  if (vertexProgram_) {
    glProgramUniform2f(vertexProgram_, vertexScreenLoc_, screenW, screenH);
    for (int m = 0; m < kModes; ++m) glProgramUniform1i(program_[m], texLoc_[m], 0);
  } else
#endif
  for (int m = 0; m < kModes; ++m) {
    glUseProgram(program_[m]);
    glUniform2f(screenLoc_[m], screenW, screenH);
    glUniform1i(texLoc_[m], 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // A draw for each run of quads of one mode, in the list's order.
  int current = -1;
  for (const UIBatch& b : list.batches) {
    if (b.texture) Upload(const_cast<UITexture&>(*b.texture));
    else glBindTexture(GL_TEXTURE_2D, whiteTex_);
    const size_t end = std::min<size_t>(size_t{b.firstQuad} + b.quadCount, quads);
    for (size_t first = b.firstQuad; first < end;) {
      const float mode = list.vertices[first * 4].mode;
      size_t last = first + 1;
      while (last < end && list.vertices[last * 4].mode == mode) ++last;
      const int m = std::clamp(static_cast<int>(mode), 0, kModes - 1);
      if (m != current) {
        Use(m);
        current = m;
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((last - first) * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 6 * sizeof(uint32_t)));
      first = last;
    }
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
#ifndef __EMSCRIPTEN__
  if (vertexProgram_) glBindProgramPipeline(0);
#endif
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

}  // namespace

std::string UIVertexShaderText() { return std::string("#version 310 es\n") + kVertex; }

std::string UIFragmentShaderText(int mode) {
  return std::string("#version 310 es\n") + kModeDefines[std::clamp(mode, 0, 2)] + kFragment;
}

void UseGLUIRenderer(bool sharedVertexStage) {
  gSharedVertexStage = sharedVertexStage;
  UIRenderer::Backend gl;
  gl.contextCurrent = &GLUIRenderer::Current;
  gl.viewport = &GLUIRenderer::CurrentViewport;
  gl.make = []() -> std::unique_ptr<UIRenderer> { return std::make_unique<GLUIRenderer>(); };
  UIRenderer::SetBackend(gl);
}

}  // namespace updraft
