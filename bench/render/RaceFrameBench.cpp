// Frames of a real race at 540x960 on one software-rasteriser thread, one
// "name value unit" line each. A frame is its tick, its draw, the wait until
// it is drawn and its presentation.
//   render.race.frame_p50_ms      median frame of a whole race: from the
//   render.race.frame_p99_ms      result of the race before (so the level's
//   render.race.frame_worst_ms    rebuild is in it) to this race's end; the
//                                 game's start, its first race and its first
//                                 draws (programs linked) are not
//   render.race.frame_worst_cpu_ms  the worst frame in processor time (all
//                                 threads: ours and the rasteriser's), which a
//                                 busy machine inflates less than wall time
//   the same four with ".4x"      the same race with the level four times as
//                                 long (every level's levelTime times four)
//   render.race.frame_ms          mean frame mid-flight, cloud fog and
//                                 camera dirt on
//   render.race.plain_frame_ms    the same frame with both off
//   render.race.effects_ratio     the first over the second
// The whole races are the aim autopilot on level 4 (index 3, as the level
// build's figures), each measured in a process of its own ("--race 1" and
// "--race 4"). For the effects the aim autopilot flies the main scene's first
// race to mid-flight; then the race is held still (time scale 0) so that both
// figures time the same view, in alternating blocks so that a busy machine
// weighs on both alike. BENCH_VERBOSE=1 prints the ten worst frames of each
// race (by wall and by processor time) with the game's state on stderr;
// BENCH_RACES_ONLY=1 skips the effects' figures; with "--race N",
// BENCH_SHOT=FILE.png and BENCH_SHOT_FRAME=K save timed frame K (with
// BENCH_SHOT_EVERY=K instead, every K-th timed frame as FILE-<frame>.png), and
// BENCH_FRAMES=FILE writes every timed frame as a line (frame, wall ms, cpu
// ms, state, draw calls, triangles, renderers in view, shadow receivers, the
// main thread's cpu ms and the other threads' cpu ms).
// The main thread's share tells a frame the rasteriser bounds (the main
// thread idles while the frame is drawn) from one our own work bounds: the
// verbose listing gives both threads' part of the worst frames, and of the
// median frame.
#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "bench/common/FixedRaceClock.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/SceneFile.h"
#include "engine/platform/Window.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/camera/CameraCloudFog.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelManager.h"
#include "game/progression/GameManager.h"

using namespace updraft;
using WallClock = std::chrono::steady_clock;

namespace {

double Ms(WallClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ClockMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
// Every thread of the process (ours and the driver's).
double CpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }
// The calling thread: the game's loop, our drawing and the driver's work
// inside our GL calls (a software driver shades and sorts vertices there).
double MainCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }

std::unique_ptr<Window> OpenWindow() {
  WindowOptions o;
  o.width = 540;
  o.height = 960;
  o.hidden = true;
  o.vsync = false;
  std::string error;
  auto window = Window::Create(o, &error);
  if (!window) std::fprintf(stderr, "race_frame_figures: %s (run under xvfb-run)\n", error.c_str());
  return window;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// Makes `scene` the active one, drawn by the renderer, and loads the game's
// main scene into it; says so and returns false when it does not load.
bool LoadMainScene(Scene& scene) {
  Scene::SetActive(&scene);
  RenderSystem::Of(scene);
  if (LoadSceneFile(scene, "Scenes/Main")) return true;
  std::fprintf(stderr, "race_frame_figures: the main scene did not load\n");
  return false;
}

// Two aim races on level index 3, every level `stretch` times as long. The
// first is flown with a frame drawn every half second (the game's start, its
// asset loads and the programs' first links fall there); every frame from its
// result to the end of the second is drawn and timed.
int RaceFrames(float stretch) {
  const auto dataDir = std::filesystem::temp_directory_path() /
                       ("updraft-race-frames-" + std::to_string(static_cast<int>(stretch)));
  std::filesystem::remove_all(dataDir);
  PreferenceStore::SetDataDir(dataDir.string());
  game::PrepareGameRuntime();
  Random::InitState(7);
  updraft::Clock::Set(std::make_shared<bench::FixedRaceClock>());
  game::GameManager::User().level = 3;
  game::LevelManager::Initialize(false);
  if (game::LevelManager::levels)
    for (auto& [index, list] : *game::LevelManager::levels)
      for (auto& level : list) level.levelTime *= stretch;
  auto window = OpenWindow();
  if (!window) return 1;
  Scene scene;
  if (!LoadMainScene(scene)) return 1;
  auto& races = scene.GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options options;
  options.races = 2;
  races.Configure(game::Autopilot::Make("aim", 1), options);
  const int limit = 60 * 60 * 12;
  int tick = 0;
  for (; tick < limit && races.results().empty(); ++tick) {
    const bool draw = tick % 30 == 0;
    scene.Tick(Time::kTickSeconds, draw);
    if (draw) {
      glFinish();
      window->Present();
    }
  }
  struct Frame {
    double ms, cpuMs, mainMs;
    game::GameplayState state;
    RenderStats stats;
  };
  std::vector<Frame> frames;
  // BENCH_SHOT=FILE.png BENCH_SHOT_FRAME=N: a picture of timed frame N.
  const int shotFrame = std::getenv("BENCH_SHOT") && std::getenv("BENCH_SHOT_FRAME") ? std::atoi(std::getenv("BENCH_SHOT_FRAME")) : -1;
  const int shotEvery = std::getenv("BENCH_SHOT") && std::getenv("BENCH_SHOT_EVERY") ? std::atoi(std::getenv("BENCH_SHOT_EVERY")) : 0;
  for (; tick < limit && !races.done(); ++tick) {
    const double cpu0 = CpuMs(), main0 = MainCpuMs();
    const auto t0 = WallClock::now();
    scene.Tick(Time::kTickSeconds, true);
    glFinish();
    window->Present();
    const double wallMs = Ms(WallClock::now() - t0), mainMs = MainCpuMs() - main0;
    frames.push_back({wallMs, CpuMs() - cpu0, mainMs, game::GameplayManager::state, RenderSystem::Of(scene).stats()});
    const int timed = static_cast<int>(frames.size()) - 1;
    if (shotFrame == timed) SaveScreenshot(std::getenv("BENCH_SHOT"));
    if (shotEvery > 0 && timed % shotEvery == 0) {
      std::string file = std::getenv("BENCH_SHOT");
      const size_t dot = file.rfind(".png");
      file.insert(dot == std::string::npos ? file.size() : dot, "-" + std::to_string(timed));
      SaveScreenshot(file.c_str());
    }
  }
  if (!races.done() || races.results().size() != 2) {
    std::fprintf(stderr, "race_frame_figures: the races did not end\n");
    return 1;
  }
  std::vector<double> ms, cpu;
  for (const Frame& f : frames) {
    ms.push_back(f.ms);
    cpu.push_back(f.cpuMs);
  }
  if (const char* path = std::getenv("BENCH_FRAMES")) {
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "frame wall_ms cpu_ms state draws triangles in_view receivers main_cpu_ms other_cpu_ms\n");
      for (size_t i = 0; i < frames.size(); ++i) {
        const RenderStats& st = frames[i].stats;
        std::fprintf(f, "%zu %.3f %.3f %s %d %d %d %d %.3f %.3f\n", i, frames[i].ms, frames[i].cpuMs,
                     std::string(game::ToString(frames[i].state)).c_str(), st.drawCalls, st.triangles,
                     st.visibleRenderers, st.shadowReceivers, frames[i].mainMs,
                     std::max(frames[i].cpuMs - frames[i].mainMs, 0.0));
      }
      std::fclose(f);
    } else {
      std::fprintf(stderr, "race_frame_figures: cannot write %s\n", path);
    }
  }
  if (std::getenv("BENCH_VERBOSE")) {
    std::vector<size_t> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a].ms > frames[b].ms; });
    std::fprintf(stderr, "race x%g: %zu frames\n", stretch, frames.size());
    auto print = [&](const char* by) {
      for (size_t k = 0; k < std::min<size_t>(10, order.size()); ++k)
        std::fprintf(stderr, "  %s: frame %zu %.2f ms (cpu %.2f ms, main thread %.2f) %s\n", by, order[k],
                     frames[order[k]].ms, frames[order[k]].cpuMs, frames[order[k]].mainMs,
                     std::string(game::ToString(frames[order[k]].state)).c_str());
    };
    print("wall");
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a].cpuMs > frames[b].cpuMs; });
    print("cpu");
    // The median frame's parts: a main thread well under the frame waits for
    // the rasteriser (the rest of the frame is its drawing).
    std::vector<double> wall, mainCpu, other;
    for (const Frame& f : frames) {
      wall.push_back(f.ms);
      mainCpu.push_back(f.mainMs);
      other.push_back(std::max(f.cpuMs - f.mainMs, 0.0));
    }
    std::fprintf(stderr, "  median: frame %.2f ms, main thread %.2f ms cpu, other threads %.2f ms cpu\n",
                 Percentile(wall, 0.5), Percentile(mainCpu, 0.5), Percentile(other, 0.5));
  }
  const std::string suffix = stretch == 1.0f ? "" : ".4x";
  std::printf("render.race.frame_p50_ms%s %.2f ms\n", suffix.c_str(), Percentile(ms, 0.5));
  std::printf("render.race.frame_p99_ms%s %.2f ms\n", suffix.c_str(), Percentile(ms, 0.99));
  std::printf("render.race.frame_worst_ms%s %.2f ms\n", suffix.c_str(), Percentile(ms, 1.0));
  std::printf("render.race.frame_worst_cpu_ms%s %.2f ms\n", suffix.c_str(), Percentile(cpu, 1.0));
  std::filesystem::remove_all(dataDir);
  return 0;
}

// Runs this program's "--race N" in a process of its own and passes its
// figure lines on.
bool RaceInChild(const char* self, int stretch) {
  const std::string cmd = "'" + std::string(self) + "' --race " + std::to_string(stretch);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256];
  bool any = false;
  while (std::fgets(buf, sizeof buf, p)) {
    std::fputs(buf, stdout);
    any = true;
  }
  std::fflush(stdout);
  return pclose(p) == 0 && any;
}

bool MidFlight() {
  auto user = game::GameplayManager::UserPlayer();
  const game::CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  return racer && racer->behaviourState == game::CharacterState::Flying && racer->BehaviourDeltaTime() >= 8.0f;
}

// Switches fog and dirt and, when on, lets their emitters fill the view as
// they would after a second of flight, without moving the race.
void SetEffects(Scene& scene, bool on) {
  for (auto* fog : scene.FindObjectsOfType<game::CameraCloudFog>()) fog->SetFog(on, true);
  game::CameraDirt::SetState(on);
  for (auto* fog : scene.FindObjectsOfType<game::CameraCloudFog>())
    for (auto& p : fog->particles)
      if (p && !on) p->Clear();
  for (auto* dirt : scene.FindObjectsOfType<game::CameraDirt>())
    if (dirt->particle() && !on) dirt->particle()->Clear();
  if (!on) return;
  for (int i = 0; i < 90; ++i) {
    for (auto* fog : scene.FindObjectsOfType<game::CameraCloudFog>())
      for (auto& p : fog->particles)
        if (p) p->Simulate(Time::kTickSeconds);
    for (auto* dirt : scene.FindObjectsOfType<game::CameraDirt>())
      if (dirt->particle()) dirt->particle()->Simulate(Time::kTickSeconds);
  }
}

// The mean frame mid-flight with and without the screen effects.
int EffectsFrames() {
  const auto dataDir = std::filesystem::temp_directory_path() / "updraft-race-frame-bench";
  std::filesystem::remove_all(dataDir);
  PreferenceStore::SetDataDir(dataDir.string());
  game::PrepareGameRuntime();
  auto window = OpenWindow();
  if (!window) return 1;
  Scene scene;
  if (!LoadMainScene(scene)) return 1;
  auto& races = scene.GetOrAddSystem<game::AutopilotRaces>();
  races.Configure(game::Autopilot::Make("aim", 1), game::AutopilotRaces::Options{});
  for (int i = 0; i < 60 * 120 && !MidFlight(); ++i) scene.Tick(Time::kTickSeconds, false);
  if (!MidFlight()) {
    std::fprintf(stderr, "race_frame_figures: the race never reached mid-flight\n");
    return 1;
  }
  Time::SetTimeScale(0.0f);
  auto frame = [&] {
    scene.Tick(Time::kTickSeconds, true);
    glFinish();
    window->Present();
  };
  double ms[2] = {0, 0};
  int frames[2] = {0, 0};
  for (int block = 0; block < 16; ++block) {
    const int on = block % 2;
    SetEffects(scene, on != 0);
    for (int i = 0; i < 5; ++i) frame();  // settle after the switch
    const auto t0 = WallClock::now();
    for (int i = 0; i < 20; ++i) frame();
    ms[on] += Ms(WallClock::now() - t0);
    frames[on] += 20;
  }
  if (const char* shot = std::getenv("BENCH_SHOT")) SaveScreenshot(shot);
  const double withEffects = ms[1] / frames[1], plain = ms[0] / frames[0];
  std::printf("render.race.frame_ms %.2f ms\n", withEffects);
  std::printf("render.race.plain_frame_ms %.2f ms\n", plain);
  std::printf("render.race.effects_ratio %.3f ratio\n", withEffects / plain);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "1", 0);
  if (argc >= 3 && std::strcmp(argv[1], "--race") == 0) return RaceFrames(static_cast<float>(std::atof(argv[2])));
  bool ok = RaceInChild(argv[0], 1) && RaceInChild(argv[0], 4);
  if (!std::getenv("BENCH_RACES_ONLY")) ok = EffectsFrames() == 0 && ok;
  return ok ? 0 : 1;
}
