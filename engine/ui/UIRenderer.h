#pragma once
// Draws a UI vertex list into the current context. The GL drawer (one small
// shader for textured quads, distance-field text and distance-field shapes,
// one draw per batch) is in a library of its own, updraft_ui_gl, that a
// program opening a window links and installs (UseGLUIRenderer); without it
// the UI is laid out and hit-tested but never drawn, and no GL is linked.
#include <memory>
#include <string>

namespace updraft {

class UIDrawList;

class UIRenderer {
 public:
  virtual ~UIRenderer() = default;

  // Blends the list over what is in the bound framebuffer, mapping screenW x
  // screenH UI pixels onto the current viewport. Restores the state the 3D
  // renderer leaves for later systems (no program, no vertex array, no
  // texture, blending on).
  virtual bool Draw(const UIDrawList& list, float screenW, float screenH) = 0;

  // True when a context is current on this thread (never without a drawer).
  static bool ContextCurrent();
  // The size of the current viewport (0 x 0 without a drawer).
  static void Viewport(int& width, int& height);
  // A drawer for the current context; null without one installed.
  static std::unique_ptr<UIRenderer> Make();

  struct Backend {
    bool (*contextCurrent)() = nullptr;
    void (*viewport)(int& width, int& height) = nullptr;
    std::unique_ptr<UIRenderer> (*make)() = nullptr;
  };
  static void SetBackend(const Backend& backend);
};

// Installs the GL drawer (defined by updraft_ui_gl).
// With `sharedVertexStage`, where the context has program pipelines (OpenGL
// ES 3.1), the quad modes' fragment programs share one vertex program (the
// driver builds the vertex stage once); off, or without them (WebGL 2), each
// mode is a whole program of its own. The pictures are the same.
void UseGLUIRenderer(bool sharedVertexStage = true);

// The GLSL ES 3.1 texts of the GL drawer's vertex program and of its
// fragment program for a quad mode (QuadMode's value), as they are compiled.
std::string UIVertexShaderText();
std::string UIFragmentShaderText(int mode);

}  // namespace updraft
