#pragma once
// The platform loop around one scene. RunFrame is the whole of one display
// frame and never blocks (a browser's animation callback can call it):
//   1. SDL events: pointer, pause/resume, quit, resize, F1 (PlatformEvents.h)
//   2. real time since the last frame buys whole ticks of 1/60 s; all but
//      the last run as Tick(step, false), the last as Tick(step, true), which
//      renders; at most kMaxTicksPerFrame, so a slow frame cannot spiral
//      (the rest of the debt is dropped). A frame that owes no tick returns
//      without drawing.
//   3. the frame-time line when shown, then the frame is presented
// While minimised or in the background nothing ticks or draws.
//
// In the browser, a hidden tab gets no more animation frames: the event that
// says so would wait in SDL's queue until the player comes back. So there the
// loop watches SDL's events as they arrive and handles going to the
// background at once, while the page still runs (saves, the offline clock).
#include <chrono>
#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/platform/PlatformEvents.h"

namespace updraft {

class Window;

struct FrameStats {
  double fps = 0;
  double cpuMs = 0;  // work of the last drawn frame, before presenting
  double frameMs = 0;  // that work and its drawing finished (measured while the line is shown)
  int drawCalls = 0;
  std::string Line() const;
};

class AppLoop : public PlatformListener {
 public:
  static constexpr int kMaxTicksPerFrame = 4;
  using Clock = std::function<double()>;  // seconds

  // `window` may be null (tests drive events and ticks without one).
  AppLoop(Scene& scene, Window* window);
  ~AppLoop() override;
  AppLoop(const AppLoop&) = delete;
  AppLoop& operator=(const AppLoop&) = delete;

  // One display frame; false once the app has been asked to quit.
  bool RunFrame();
  // Each RunFrame runs exactly one rendering tick of 1/60 s (screenshots,
  // benchmarks): the same frames whatever the machine's speed.
  void SetFixedStep(bool fixed) { fixed_ = fixed; }
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetShowStats(bool show) { showStats_ = show; }
  bool showStats() const { return showStats_; }
  // Called after the scene renders and before the frame is presented
  // (screenshots read the frame here).
  std::function<void()> beforePresent;
  // Asked on the first frame, where its rendering tick would draw: false
  // leaves that tick undrawn and the frame runs one more tick at once, drawn
  // whatever it shows. A start whose first picture would show nothing the
  // next does not (screens fading in from nothing) presents that next first.
  std::function<bool()> firstPictureShows;

  EventTranslator& events() { return events_; }
  const FrameStats& stats() const { return stats_; }
  int ticksLastFrame() const { return ticksLastFrame_; }
  bool quitRequested() const { return events_.quitRequested(); }

  void OnPause(bool paused) override;
  void OnQuit() override;
  void OnResize(int width, int height) override;
  void OnToggleStats() override { showStats_ = !showStats_; }

 private:
  void SyncSize();

  Scene& scene_;
  Window* window_;
  EventTranslator events_;
  Clock clock_;
  bool fixed_ = false, showStats_ = false, first_ = true;
  double last_ = 0, debt_ = 0;
  int ticksLastFrame_ = 0;
  FrameStats stats_;
  double fpsWindowStart_ = 0;
  int fpsFrames_ = 0;
};

}  // namespace updraft
