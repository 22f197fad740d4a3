// The renderer's context bookkeeping, its GL objects, its glue to the scene's
// RenderSystem and reading the frame back. The frame itself is GLFrame.cpp.
#include "engine/render/GLRenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/ImageIO.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Overlay.h"
#include "engine/render/ParticleSystem.h"

namespace updraft {

namespace gl {
ContextState& Context() {
  static ContextState state;
  return state;
}
}  // namespace gl

namespace {
std::unique_ptr<GLRenderer>& Instance() {
  static std::unique_ptr<GLRenderer> r;
  return r;
}
bool g_effectsStepped = true;
StaticReset effectsReset_([] { g_effectsStepped = true; });
}  // namespace

GLRenderer* ActiveRenderer() {
  if (!gl::Context().active) return nullptr;
  auto& r = Instance();
  if (!r) r = std::make_unique<GLRenderer>();
  return r.get();
}

// ---------------------------------------------------------------------------
// RenderContext
// ---------------------------------------------------------------------------
bool RenderContext::active() { return gl::Context().active; }
int RenderContext::width() { return gl::Context().width; }
int RenderContext::height() { return gl::Context().height; }
uint32_t RenderContext::generation() { return gl::Context().generation; }
void RenderContext::SetSubmission(Submission s) { gl::Context().submission = s; }
RenderContext::Submission RenderContext::submission() { return gl::Context().submission; }
void RenderContext::Resize(int width, int height) {
  gl::Context().width = width;
  gl::Context().height = height;
}

void RenderContext::Attach(int width, int height) {
  Instance().reset();
  gl::Context().active = true;
  gl::Context().width = width;
  gl::Context().height = height;
  ++gl::Context().generation;
}

void RenderContext::Detach() {
  if (!gl::Context().active) return;
  Instance().reset();
  gl::Context().active = false;
}


// ---------------------------------------------------------------------------
// The renderer's own GL objects
// ---------------------------------------------------------------------------
GLRenderer::GLRenderer() {
  glGenBuffers(1, &instanceBuffer_);
  glGenBuffers(1, &dynamicBuffer_);
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &dynamicVao_);
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(gl::ColorVertex), (void*)offsetof(gl::ColorVertex, pos));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(gl::ColorVertex), (void*)offsetof(gl::ColorVertex, color));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(gl::ColorVertex), (void*)offsetof(gl::ColorVertex, uv));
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

GLRenderer::~GLRenderer() {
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

// ---------------------------------------------------------------------------
// RenderSystem
// ---------------------------------------------------------------------------
void RenderSystem::SetEffectsStepped(bool on) { g_effectsStepped = on; }
bool RenderSystem::effectsStepped() { return g_effectsStepped; }

void RenderSystem::AfterUpdate(Scene&) {
  if (!g_effectsStepped) return;
  float dt = Time::deltaTime();
  // Index loop: an effect may be switched off from inside another's step.
  for (size_t i = 0; i < particles_.size(); ++i)
    if (particles_[i]->isActiveAndEnabled()) particles_[i]->Simulate(dt);
}

void RenderSystem::AfterLateUpdate(Scene&) {
  if (!g_effectsStepped) return;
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
  GLRenderer* r = ActiveRenderer();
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
  if (GLRenderer* r = ActiveRenderer()) r->DrawText(text, topLeft, scale, color);
}

bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!gl::Context().active || gl::Context().width <= 0 || gl::Context().height <= 0) return false;
  width = gl::Context().width;
  height = gl::Context().height;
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
