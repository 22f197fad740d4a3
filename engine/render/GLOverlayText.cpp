// Text drawn over the frame in screen pixels (developer overlays: the frame
// rate, labels), from stb's easy font.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaderSources.h"
#include "engine/render/Overlay.h"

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

using namespace gl;

// Positions are in pixels from the top left. It sets the GL state it needs itself, so it does not
// rely on what the frame left behind.
void GLRenderer::DrawText(const std::string& text, Vec2 topLeft, float scale, Color color) {
  if (text.empty()) return;
  static std::vector<char> buf;
  // Ten characters ask for 2764 bytes and get the 4096 floor. The font stops writing at the size
  // it is given, so too small a buffer would cut the text short.
  buf.resize(std::max<size_t>(text.size() * 270 + 64, 4096));
  unsigned char rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  std::string copy = text;
  int quads = stb_easy_font_print(0, 0, copy.data(), rgba, buf.data(), static_cast<int>(buf.size()));
  struct EF {
    float x, y, z;
    uint8_t c[4];
  };
  // This must match the font's vertex layout byte for byte, three floats and four colour bytes,
  // because the buffer is read through a cast.
  const EF* q = reinterpret_cast<const EF*>(buf.data());
  std::vector<ColorVertex> v;
  v.reserve(quads * 6);
  for (int i = 0; i < quads; ++i)
    for (int k : {0, 1, 2, 0, 2, 3}) {
      // The font gives four corners per quad; OpenGL ES draws no quads, so each becomes two
      // triangles.
      const EF& e = q[i * 4 + k];
      v.push_back({{topLeft.x + e.x * scale, topLeft.y + e.y * scale, 0}, {e.c[0], e.c[1], e.c[2], e.c[3]}, {0, 0}});
    }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, gl::Context().width, gl::Context().height);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Use(overlay_, kOverlayVS, kOverlayFS, "overlay");
  glUniform2f(overlay_.U("uScreen"), float(std::max(gl::Context().width, 1)), float(std::max(gl::Context().height, 1)));
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(ColorVertex)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
  glUseProgram(0);
  // Use skips glUseProgram for the program it believes is current, so this has to be forgotten
  // once program 0 is bound.
  current_ = nullptr;
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace updraft
