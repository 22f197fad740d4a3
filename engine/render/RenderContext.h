#pragma once
// Whether a GL ES 3.0 context is current, and the size of what it draws to.
// The platform window attaches after making its context current and detaches
// before destroying it; without an attached context the render system only
// simulates (particles, trails) and draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace updraft {

class Scene;
class RenderSystem;
struct RenderStats;

// What draws into an attached context. The GL renderer is one, in a library
// of its own (updraft_render_gl) that a program opening a window links and
// installs (UseGLRenderer); a program without it, such as the headless
// simulator, links no GL at all and draws nothing.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // One frame of the scene into the bound framebuffer.
  virtual void Draw(Scene& scene, RenderSystem& system, RenderStats& stats) = 0;
  virtual void DrawText(const std::string& text, Vec2 topLeft, float scale, Color color) = 0;
  // The bound framebuffer's width x height RGBA pixels, bottom row first.
  virtual void ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
};
using RenderBackendMaker = std::unique_ptr<RenderBackend> (*)();

// Installs the GL renderer as the backend (defined by updraft_render_gl).
void UseGLRenderer();

class RenderContext {
 public:
  // Installs the maker of the backend of an attached context.
  static void SetBackend(RenderBackendMaker make);
  // The backend of the attached context, made on first use; null without a
  // context or without a backend installed.
  static RenderBackend* backend();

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

  // What the attached context is; generation counts attachments, so GPU
  // copies made for an earlier context are known as dead.
  struct State {
    bool active = false;
    int width = 0, height = 0;
    uint32_t generation = 0;
    Submission submission = Submission::Auto;
  };
  static State& state();
};

// Reads the framebuffer bound for drawing (normally the window's back buffer
// right after rendering, before it is presented) as RGBA rows, top row
// first. False when no context is attached.
bool ReadFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height);
// ReadFramebuffer then WritePng.
bool SaveScreenshot(const std::string& file);

}  // namespace updraft
