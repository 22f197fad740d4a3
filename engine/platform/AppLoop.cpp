#include "engine/platform/AppLoop.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"

namespace updraft {

namespace {
#ifdef __EMSCRIPTEN__
// Going to the background, handled as the page reports it (see AppLoop.h);
// the same event handled again from the queue later changes nothing.
int HandleLeavingAtOnce(void* self, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_HIDDEN) {
    auto* loop = static_cast<AppLoop*>(self);
    loop->events().Handle(*e, *loop);
  }
  return 1;
}
#endif

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string FrameStats::Line() const {
  if (frameMs > 0) return fmt::format("fps {:.1f}  cpu {:.2f} ms  frame {:.2f} ms  draws {}", fps, cpuMs, frameMs, drawCalls);
  return fmt::format("fps {:.1f}  cpu {:.2f} ms  draws {}", fps, cpuMs, drawCalls);
}

AppLoop::AppLoop(Scene& scene, Window* window) : scene_(scene), window_(window), clock_(SteadySeconds) {
  SyncSize();
#ifdef __EMSCRIPTEN__
  SDL_AddEventWatch(HandleLeavingAtOnce, this);
#endif
}

AppLoop::~AppLoop() {
#ifdef __EMSCRIPTEN__
  SDL_DelEventWatch(HandleLeavingAtOnce, this);
#endif
}

void AppLoop::SyncSize() {
  if (!window_) return;
  int pw = 0, ph = 0, dw = 0, dh = 0;
  window_->PointSize(pw, ph);
  window_->PixelSize(dw, dh);
  events_.SetSize(pw, ph, dw, dh);
  window_->SyncSize();
}

// A suspended app may be killed without another word, and a quitting one is
// gone: every save made so far is on disk before either goes on.
void AppLoop::OnPause(bool paused) {
  scene_.ApplicationPause(paused);
  if (paused) PreferenceStore::Flush();
  else PreferenceStore::SavePending();
}
void AppLoop::OnQuit() {
  scene_.ApplicationQuit();
  PreferenceStore::Flush();
}
void AppLoop::OnResize(int, int) { SyncSize(); }

bool AppLoop::RunFrame() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) events_.Handle(e, *this);
  if (events_.quitRequested()) return false;

  double now = clock_();
  if (first_) {
    last_ = now;
    fpsWindowStart_ = now;
  }
  double elapsed = std::max(now - last_, 0.0);
  last_ = now;
  if (events_.suspended() && !fixed_) {
    debt_ = 0;  // no burst of catch-up ticks on return
    ticksLastFrame_ = 0;
    return true;
  }

  int ticks = 1;
  if (!fixed_) {
    // A frame a hair short of a tick (display timing jitter) still counts
    // as one, paid back from the next frame.
    constexpr double kSlack = 0.05;
    const double tick = 1.0 / 60.0;
    debt_ += elapsed;
    ticks = static_cast<int>(std::floor(debt_ / tick + kSlack + 1e-9));
    if (first_) {
      ticks = std::max(ticks, 1);
      debt_ = 0;
    } else if (ticks > kMaxTicksPerFrame) {
      ticks = kMaxTicksPerFrame;
      debt_ = 0;
    } else {
      debt_ = std::max(debt_ - ticks * tick, -kSlack * tick);
    }
  }
  const bool firstFrame = first_;
  first_ = false;
  ticksLastFrame_ = ticks;
  if (ticks == 0) return true;

  double workStart = clock_();
  // Real time is shared out over the frame's ticks.
  float realStep = fixed_ ? Time::kTickSeconds : static_cast<float>(std::max(elapsed, 1e-6) / ticks);
  for (int i = 0; i < ticks - 1; ++i) scene_.Tick(realStep, false);
  if (firstFrame && firstPictureShows) {
    if (!scene_.Tick(realStep, true, firstPictureShows)) {
      scene_.Tick(realStep, true);  // the first picture, whatever it shows
      ticksLastFrame_ = ++ticks;
    }
  } else {
    scene_.Tick(realStep, true);
  }

  if (auto* rs = scene_.GetSystem<RenderSystem>()) stats_.drawCalls = rs->stats().drawCalls;
  stats_.cpuMs = (clock_() - workStart) * 1000.0;
  if (showStats_ && RenderContext::active()) {
    // While the line is shown, the frame's drawing is waited for, so that
    // the line also says what the whole frame costs, the GPU's (or the
    // software rasteriser's, or the browser's) part included. Reading a
    // pixel back waits everywhere; a browser's finish call need not.
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    stats_.frameMs = (clock_() - workStart) * 1000.0;
  }
  ++fpsFrames_;
  if (now - fpsWindowStart_ >= 0.5) {
    stats_.fps = fpsFrames_ / (now - fpsWindowStart_);
    fpsFrames_ = 0;
    fpsWindowStart_ = now;
  }
  if (showStats_ && RenderContext::active()) DrawOverlayText(stats_.Line(), Vec2(8, 8), 2.0f, Color(1, 1, 0.3f, 1));
  if (beforePresent) beforePresent();
  if (window_) window_->Present();
  // Saves asked for during the frame's ticks, once the frame is shown, on
  // the store's writing thread: the next frame does not wait for the disk.
  PreferenceStore::SavePendingInBackground();
  return true;
}

}  // namespace updraft
