// One frame of the renderer. The order of a frame is written once, in
// DrawScene; each step lives in the file named beside it (GLRenderer.h).
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Lighting.h"

namespace updraft {

void GLRenderer::Draw(Scene& scene, RenderSystem& sys, RenderStats& stats) {
  BeginFrame(stats);
  if (Camera* cam = sys.ViewCamera(scene); cam && !sys.worldShown()) {
    // Only the backdrop: nothing of the world is drawn (RenderSystem.h).
    ClearFrame(RenderSystem::BackdropColor(cam));
  } else if (cam) {
    DrawScene(*cam, sys, stats);
  } else {
    ClearFrame(Color(0, 0, 0, 1));
  }
  EndFrame();
}

// The frame, in order:
//   view and light values; a software rasteriser gets the clear and the sky
//   at once, to draw while the rest is prepared (RenderContext::Submission);
//   culling: what is in view, and the box of what receives shadows;
//   the shadow camera fitted to that box, and where shadows can fall;
//   the draws at their levels of detail, grouped into instanced batches;
//   1. the shadow map;
//   2. the clear and the sky (unless already handed over), opaque meshes
//      (those off the shadow map first, nearest first), debug spheres;
//   3. transparent meshes back to front, then lines, trails, particles and
//      debug lines, blended.
void GLRenderer::DrawScene(const Camera& cam, RenderSystem& sys, RenderStats& stats) {
  SetView(cam);
  SetLight();
  if (handOverInPieces_) {
    ClearAndDrawSky(cam, stats);
    glFlush();
  }

  Vec3 recvLo, recvHi;
  GatherSeen(sys, cam, stats, recvLo, recvHi);

  Vec2 half(1.0f);  // half size of the map in metres, across and up
  Mat4 lightView{1.0f};
  if (shadowOn_ && recvLo.x > recvHi.x) shadowOn_ = false;  // nothing near to shadow
  FitShadowCamera(recvLo, recvHi, half, lightView);
  ReachShadows(half, lightView);

  std::vector<Item> casters, transparent;
  GatherDraws(stats, casters, transparent);
  FrameBatches batches = BatchDraws(casters, transparent);

  // 1. Shadow map
  if (shadowOn_) DrawShadowMap(batches.shadow, stats);

  // 2. The sky, then opaque meshes
  if (!handOverInPieces_) ClearAndDrawSky(cam, stats);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  DrawOpaque(batches, stats);

  // 3. Transparent things
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  if (!batches.transparent.empty()) DrawBatches(batches.transparent, false, stats);
  DrawEffects(sys, stats);
}

void GLRenderer::BeginFrame(RenderStats& stats) {
  stats = {};
  ++frame_;
  trianglesSinceFlush_ = 0;
  using Submission = RenderContext::Submission;
  const gl::ContextState& ctx = gl::Context();
  handOverInPieces_ = ctx.submission == Submission::InPieces ||
                      (ctx.submission == Submission::Auto && softwareRasteriser_);
  current_ = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(ctx.width, 1), std::max(ctx.height, 1));
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // y up, +z forward, x right: front faces wind clockwise on screen
}

void GLRenderer::SetView(const Camera& cam) {
  const int w = std::max(gl::Context().width, 1), h = std::max(gl::Context().height, 1);
  aspect_ = float(w) / float(h);
  Mat4 view = cam.viewMatrix(), proj = cam.projectionMatrix(aspect_);
  viewProj_ = proj * view;
  cameraPos_ = cam.transform().position();
  cameraRight_ = cam.transform().right();
  cameraUp_ = cam.transform().up();
  cameraForward_ = cam.transform().forward();
  frustum_ = gl::FrustumPlanes(viewProj_);
  pixelsPerUnitAtOne_ = float(h) / (2 * std::tan(cam.fieldOfView * 0.5f * math::kDeg2Rad));
}

void GLRenderer::SetLight() {
  Light* light = Light::main();
  if (light && light->gameObject().scene().isTemplateStore) light = nullptr;
  light_ = light;
  lightDir_ = light ? math::Normalize(light->direction()) : Vec3(0, -1, 0);
  if (lightDir_ == Vec3(0.0f)) lightDir_ = Vec3(0, -1, 0);
  lightColor_ = light ? light->color * light->intensity : Color(0.0f);
  shadowOn_ = light && light->shadows && shadowsOk_ && light->shadowStrength > 0;
  shadowStrength_ = light ? math::Clamp01(light->shadowStrength) : 0.0f;
  shadowBias_ = light ? light->shadowBias : 0.002f;
}

// Leaves the GL state promised in RenderSystem.h.
void GLRenderer::EndFrame() {
  const int w = std::max(gl::Context().width, 1), h = std::max(gl::Context().height, 1);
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

}  // namespace updraft
