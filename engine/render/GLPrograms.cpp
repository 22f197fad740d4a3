// The renderer's shader programs and their variants: a mesh program per
// (shadow, texture) pair, and one each for the shadow map, the sky, coloured
// vertices and overlay text. Every program takes the frame's camera, light
// and fog values once a frame, the first time it is used in it.
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaderSources.h"
#include "engine/render/Lighting.h"

namespace updraft {

using namespace gl;

Program& GLRenderer::Use(Program& p, const char* vs, const char* fs, const char* name, const char* defines) {
  if (!p.id) p.id = LinkProgram(vs, fs, name, defines, "Renderer");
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

}  // namespace updraft
