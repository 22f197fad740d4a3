#pragma once
// Draws a UI vertex list with OpenGL ES 3.0: one small shader for textured
// quads, distance-field text and distance-field shapes, one draw per batch.
// Needs a current context; the GPU copies of textures are made on first use
// and refreshed when their pixels change.
#include <cstdint>
#include <vector>

namespace updraft {

class UIDrawList;

class UIRenderer {
 public:
  UIRenderer();
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  // True when a GL context is current on this thread.
  static bool ContextCurrent();
  // The size of the current viewport.
  static void Viewport(int& width, int& height);

  // Blends the list over what is in the bound framebuffer, mapping screenW x
  // screenH UI pixels onto the current viewport. Restores the
  // state the 3D renderer leaves for later systems (no program, no vertex
  // array, no texture, blending on).
  bool Draw(const UIDrawList& list, float screenW, float screenH);

 private:
  bool Init();
  bool ready_ = false;
  bool failed_ = false;
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  int screenLoc_ = -1, texLoc_ = -1;
  uint32_t whiteTex_ = 0;
  size_t indexQuads_ = 0;
  std::vector<uint32_t> ownedTextures_;
};

}  // namespace updraft
