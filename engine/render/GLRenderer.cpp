// The renderer's GL objects and reading the frame back. The frame itself is
// GLFrame.cpp; the context's bookkeeping and the glue to the scene's
// RenderSystem are RenderContext.cpp, which links no GL.
#include "engine/render/GLRenderer.h"

#include <cstring>
#include <memory>

#include "engine/core/Log.h"

namespace updraft {

// ---------------------------------------------------------------------------
// The renderer's own GL objects
// ---------------------------------------------------------------------------
GLRenderer::GLRenderer() {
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
  glDeleteBuffers(1, &dynamicBuffer_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &dynamicVao_);
  glDeleteTextures(1, &shadowTex_);
  glDeleteFramebuffers(1, &shadowFbo_);
  white_.reset();
}

void GLRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  rgba.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void UseGLRenderer() {
  RenderContext::SetBackend([]() -> std::unique_ptr<RenderBackend> { return std::make_unique<GLRenderer>(); });
}

}  // namespace updraft
