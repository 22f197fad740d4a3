#pragma once
// The game window: SDL2 with an OpenGL ES 3.0 context, attached to the
// renderer (RenderContext) while it lives. Under X11 the context comes
// through GLX (see Window.cpp).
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
  // Settings the window's libraries read from the environment when the
  // window opens. Create calls it; a program with other threads calls it
  // first, before they start (the environment is not to be changed while
  // another thread may read it). Leaves a setting the player made alone.
  //   XCOMPOSEFILE  the game takes no typed text, so the X input method is
  //                 given an empty compose table instead of the locale's
  //                 thousands of key sequences (parsing them was about 60 M
  //                 instructions of every start under a UTF-8 locale).
  static void PrepareEnvironment();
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
