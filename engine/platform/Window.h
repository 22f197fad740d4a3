#pragma once
// The game window: SDL2 with an OpenGL ES 3.0 context, attached to the
// renderer (RenderContext) while it lives. Under X11 SDL is asked for EGL
// (SDL_VIDEO_X11_FORCE_EGL, overridable from the environment), which Mesa
// serves both on a desktop and under Xvfb.
#include <memory>
#include <string>

struct SDL_Window;

namespace updraft {

struct WindowOptions {
  std::string title = "Updraft";
  int width = 540, height = 960;  // portrait phone shape
  bool fullscreen = false;
  bool resizable = true;
  bool hidden = false;  // for tests and benchmarks
  bool vsync = true;
};

class Window {
 public:
  // Null, with `error` set, when SDL has no video or no GL ES 3.0 context.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  void Present();
  void SetTitle(const std::string& title);
  // Size in screen points and in drawable pixels.
  void PointSize(int& w, int& h) const;
  void PixelSize(int& w, int& h) const;
  // Tells the renderer the drawable size after a resize.
  void SyncSize();

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

// Parses "WxH" ("540x960"); false for anything else.
bool ParseSize(const std::string& text, int& width, int& height);

}  // namespace updraft
