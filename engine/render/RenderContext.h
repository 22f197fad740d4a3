#pragma once
// Whether a GL ES 3.0 context is current, and the size of what it draws to.
// The platform window attaches after making its context current and detaches
// before destroying it; without an attached context the render system only
// simulates (particles, trails) and draws nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace updraft {

class RenderContext {
 public:
  static void Attach(int width, int height);
  static void Resize(int width, int height);
  // Frees the renderer's GL objects while the context is still current.
  static void Detach();
  static bool active();
  static int width();
  static int height();
  // Bumped on every Attach: GPU copies made for an older context are remade.
  static uint32_t generation();

  // How a frame is handed to the GL. A software rasteriser draws nothing
  // until work is flushed to it, so it gets the frame in pieces: the clear
  // and the sky first, then a flush every few thousand triangles. A GPU gets
  // the shadow map and then the window's frame in one pass (a tiled one
  // would reload the frame after a switch of targets). Auto picks by the
  // driver's name; tests force either.
  enum class Submission { Auto, OnePass, InPieces };
  static void SetSubmission(Submission s);
  static Submission submission();
};

// Reads the framebuffer bound for drawing (normally the window's back buffer
// right after rendering, before it is presented) as RGBA rows, top row
// first. False when no context is attached.
bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height);
// ReadFramebuffer then WritePng.
bool SaveScreenshot(const std::string& file);

}  // namespace updraft
