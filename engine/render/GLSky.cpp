// The clear of the window's frame and the gradient sky.
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaderSources.h"
#include "engine/render/Lighting.h"

namespace updraft {

using namespace gl;

// A gradient sky whose bottom colour is its horizon colour is that one
// colour everywhere below the horizon.
namespace {
bool FlatBelowHorizon(Material& sky, Color& horizon) {
  horizon = sky.HasColor("_HorizonColor") ? sky.GetColor("_HorizonColor") : Color(0.8f, 0.9f, 1, 1);
  return !sky.HasColor("_BottomColor") || sky.GetColor("_BottomColor") == horizon;
}
}  // namespace

// The window's frame has a stencil beside its depth (nothing draws with it).
// Cleared together, a software rasteriser fills whole depth-stencil words;
// the depth alone, it keeps each pixel's stencil bits, which cost some 3% of
// a flight frame's rasterising.
void GLRenderer::ClearFrame(const Color& color) {
  glClearColor(color.r, color.g, color.b, 1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLRenderer::ClearAndDrawSky(const Camera& cam, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(gl::Context().width, 1), std::max(gl::Context().height, 1));
  Color bg = cam.backgroundColor;
  // A sky that is one colour below the horizon leaves it to the clear.
  if (Material* sky = RenderSettings::skybox.get(); sky && sky->shaderKind() == ShaderKind::SkyGradient) {
    Color flat;
    if (FlatBelowHorizon(*sky, flat)) bg = flat;
  }
  ClearFrame(bg);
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

}  // namespace updraft
