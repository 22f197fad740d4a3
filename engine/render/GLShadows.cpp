// The shadow camera fitted to what receives shadows, where the casters'
// shadows can fall on the map, and drawing the map.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaderSources.h"
#include "engine/render/MeshRenderer.h"

namespace updraft {

using namespace gl;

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

// The casters' footprints on the map (and the receivers', which are read
// against them); half is the map's half size in metres.
void GLRenderer::ReachShadows(Vec2 half, const Mat4& lightView) {
  footprints_.resize(seen_.size());
  if (!shadowOn_) return;
  reach_.Reset(half);
  for (size_t i = 0; i < seen_.size(); ++i) {
    const Seen& sn = seen_[i];
    if (!sn.r->castShadows && !sn.r->receiveShadows) continue;
    footprints_[i] = ShadowReach::Of(*sn.bounds, lightView);
    if (sn.r->castShadows) reach_.AddCaster(footprints_[i], sn.r);
  }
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
  glViewport(0, 0, std::max(gl::Context().width, 1), std::max(gl::Context().height, 1));
}

}  // namespace updraft
