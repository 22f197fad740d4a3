// The attached context's bookkeeping, its backend, and the scene's
// RenderSystem: all without GL (the GL renderer is a backend installed by a
// program that opens a window, GLRenderer.cpp).
#include "engine/render/RenderContext.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/ImageIO.h"
#include "engine/render/Lighting.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Overlay.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace updraft {

namespace {
// While this is null, backend() returns null even with a context attached, and Render draws
// nothing.
RenderBackendMaker g_makeBackend = nullptr;
std::unique_ptr<RenderBackend>& Instance() {
  static std::unique_ptr<RenderBackend> r;
  return r;
}
// One switch for the whole process rather than per scene, hence the reset hook below that turns it
// on again.
bool g_effectsStepped = true;
StaticReset effectsReset_([] { g_effectsStepped = true; });
}  // namespace

// ---------------------------------------------------------------------------
// RenderContext
// ---------------------------------------------------------------------------
RenderContext::State& RenderContext::state() {
  static State s;
  return s;
}

// Installing the same maker twice keeps the live backend. A different maker destroys it at once,
// and the next backend() call builds the replacement.
void RenderContext::SetBackend(RenderBackendMaker make) {
  if (make == g_makeBackend) return;
  Instance().reset();
  g_makeBackend = make;
}

// The backend is built on the first call after Attach rather than in it, so the maker may be
// installed before or after the context is attached.
RenderBackend* RenderContext::backend() {
  if (!state().active || !g_makeBackend) return nullptr;
  auto& r = Instance();
  if (!r) r = g_makeBackend();
  return r.get();
}

bool RenderContext::active() { return state().active; }
int RenderContext::width() { return state().width; }
int RenderContext::height() { return state().height; }
uint32_t RenderContext::generation() { return state().generation; }
void RenderContext::SetSubmission(Submission s) { state().submission = s; }
RenderContext::Submission RenderContext::submission() { return state().submission; }
void RenderContext::Resize(int width, int height) {
  state().width = width;
  state().height = height;
}

// A backend left from an earlier context is dropped, since its GL objects mean nothing in the new
// one. The first Attach makes the generation 1, so a copy stamped 0 never passes for a current
// one.
void RenderContext::Attach(int width, int height) {
  Instance().reset();
  state().active = true;
  state().width = width;
  state().height = height;
  ++state().generation;
}

// The backend goes first, while the context still counts as attached. Size and generation keep
// their values, so ask active() and not width() whether there is anything to draw to.
void RenderContext::Detach() {
  if (!state().active) return;
  Instance().reset();
  state().active = false;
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

// Sampled after LateUpdate so that a trail point includes movement made there; all trails of a
// tick get the same time.
void RenderSystem::AfterLateUpdate(Scene&) {
  if (!g_effectsStepped) return;
  float now = Time::time();
  for (size_t i = 0; i < trails_.size(); ++i)
    if (trails_[i]->isActiveAndEnabled()) trails_[i]->Sample(now);
}

// The camera lists are static and may hold cameras of other scenes, so each candidate is checked
// against this one. Null when the scene has no camera listed.
Camera* RenderSystem::ViewCamera(Scene& scene) const {
  Camera* m = Camera::main();
  if (m && &m->gameObject().scene() == &scene) return m;
  for (Camera* c : Camera::allCameras())
    if (&c->gameObject().scene() == &scene) return c;
  return nullptr;
}

// A skybox of another shader kind is passed over for the camera's colour. A gradient without
// _HorizonColor gives a pale blue, and no sky and no camera gives black.
Color RenderSystem::BackdropColor(const Camera* camera) {
  if (Material* sky = RenderSettings::skybox.get(); sky && sky->shaderKind() == ShaderKind::SkyGradient)
    return sky->HasColor("_HorizonColor") ? sky->GetColor("_HorizonColor") : Color(0.8f, 0.9f, 1, 1);
  return camera ? camera->backgroundColor : Color(0, 0, 0, 1);
}

// Debug shapes are ended after Draw so that the backend can still show them in this frame. Without
// a backend neither the stats nor the frame count change.
void RenderSystem::Render(Scene& scene) {
  RenderBackend* r = RenderContext::backend();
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
  if (RenderBackend* r = RenderContext::backend()) r->DrawText(text, topLeft, scale, color);
}

// On false the outputs are left untouched. A context with a zero or negative size counts as
// nothing to read.
bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
  const RenderContext::State& s = RenderContext::state();
  RenderBackend* r = RenderContext::backend();
  if (!r || s.width <= 0 || s.height <= 0) return false;
  width = s.width;
  height = s.height;
  std::vector<uint8_t> raw;
  r->ReadPixels(width, height, raw);
  rgba.resize(raw.size());
  // Bytes per row at four per pixel. The loop flips the image: at 2 x 3 a row is 8 bytes, so y = 0
  // copies from offset 16 and y = 2 from 0. It counts on ReadPixels having filled width * height *
  // 4 bytes.
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) std::memcpy(&rgba[y * row], &raw[(height - 1 - y) * row], row);
  return true;
}

// Must run before the frame is presented, as it reads the framebuffer bound at that moment.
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
