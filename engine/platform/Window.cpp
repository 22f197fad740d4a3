#include "engine/platform/Window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/ui/UIRenderer.h"

namespace updraft {

namespace {
int g_videoUsers = 0;

#if defined(__SANITIZE_ADDRESS__)
// The system GL library loads its driver (and what the driver stands on)
// behind our back and unloads it again when the window closes; what the
// driver leaks then shows up in the leak checker's report under no module
// name, so no rule could tell it from ours. Every module that opening the
// window and its context loaded stays mapped until exit instead.
std::set<std::string> LoadedModules() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}
void PinModulesLoadedSince(const std::set<std::string>& before) {
  for (const std::string& name : LoadedModules())
    if (!before.count(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
std::set<std::string> LoadedModules() { return {}; }
void PinModulesLoadedSince(const std::set<std::string>&) {}
#endif
}  // namespace

void Window::PrepareEnvironment() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  setenv("XCOMPOSEFILE", "/dev/null", 0);  // once set, later calls change nothing
#endif
}

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string* error) {
  PrepareEnvironment();
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  // No EGL hint: on X11 SDL then opens the ES context through GLX, whose
  // software path presents through shared memory; EGL's sends every frame
  // down the X socket (about 4 ms a 1280x720 frame under Xvfb).
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
  ++g_videoUsers;
  auto w = std::unique_ptr<Window>(new Window());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const std::set<std::string> modulesBefore = LoadedModules();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!w->window_) return fail("cannot open a window");
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail("no OpenGL ES 3.0 context");
  PinModulesLoadedSince(modulesBefore);
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  int pw = 0, ph = 0;
  w->PixelSize(pw, ph);
  // The GL drawers are installed by the window that gives them a context.
  UseGLRenderer();
  UseGLUIRenderer();
  RenderContext::Attach(pw, ph);
  return w;
}

Window::~Window() {
  if (context_) {
    RenderContext::Detach();
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  if (--g_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::PointSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

void Window::PixelSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void Window::SyncSize() {
  int w = 0, h = 0;
  PixelSize(w, h);
  RenderContext::Resize(w, h);
}

bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace updraft
