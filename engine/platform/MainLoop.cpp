#include "engine/platform/MainLoop.h"

#include <SDL2/SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <utility>

namespace updraft {

#ifdef __EMSCRIPTEN__

namespace {
struct PageLoop {
  std::function<bool()> frame;
  std::function<int()> finish;
};
PageLoop g_loop;

void PageFrame() {
  if (g_loop.frame()) return;
  emscripten_cancel_main_loop();
  int code = g_loop.finish();
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"  // the page script's argument names
  EM_ASM({ if (Module.onGameExit) Module.onGameExit($0); }, code);
#pragma clang diagnostic pop
}
}  // namespace

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
  g_loop = {std::move(frame), std::move(finish)};
  // 0: at the page's animation frame rate; true: main goes no further.
  emscripten_set_main_loop(PageFrame, 0, true);
  return 0;  // never reached
}

void RestAfterIdleFrame() {}

#else

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
  while (frame()) {
  }
  return finish();
}

void RestAfterIdleFrame() { SDL_Delay(1); }

#endif

}  // namespace updraft
