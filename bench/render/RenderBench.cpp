// Renderer and app figures, one "name value unit" line each:
//   render.l1.frame_ms    mean time of a rendered frame (tick + draw + finish)
//                         of the L1 scene at 1280x720 with shadows
//   render.l1.draw_calls  draw calls of one such frame
//   app.startup_ms        updraft process start to the first presented frame of
//                         the main scene with its home screen on it, in a new
//                         player's data folder, the driver's shader cache warm
//   app.startup_ms.cold   the same with an empty shader cache (a first launch)
//   app.startup_ms.world  (.world.cold) to the first frame with the 3D world
//                         shown whole behind the home screen, no veil over it
//                         (the world fades in after the screens show)
//   app.startup_ms.bare_window  the same for a scene of one camera: process,
//                         libraries, window, context and a cleared frame
//   app.peak_rss_mb       peak resident memory of updraft over 300 frames
// The L1 scene: 500 boxes, 300 spheres, 1000 render-only props and 8 moving
// bodies along a 400 m course, a light with shadows, sky and fog.
#include <GLES3/gl3.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"

extern char** environ;
using namespace updraft;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::shared_ptr<Material> Mat(Color c) {
  auto m = std::make_shared<Material>("Standard");
  m->color = c;
  return m;
}

GameObject* Prop(Scene& s, const char* mesh, std::shared_ptr<Material> mat, Vec3 pos, Vec3 scale) {
  GameObject* go = s.CreateObject(mesh);
  go->transform().SetPosition(pos);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshFilter>()->SetMesh(Primitives::Get(mesh));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(mat));
  return go;
}

void L1(double& frameMs, int& drawCalls) {
  WindowOptions o;
  o.width = std::getenv("BENCH_SMALL") ? 320 : 1280;
  o.height = std::getenv("BENCH_SMALL") ? 180 : 720;
  o.hidden = true;
  o.vsync = false;
  std::string error;
  auto window = Window::Create(o, &error);
  if (!window) {
    std::fprintf(stderr, "bench_render: %s (run under xvfb-run)\n", error.c_str());
    std::exit(1);
  }
  Scene s;
  Random::InitState(1);
  GameObject* camGo = s.CreateObject("Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->farClipPlane = 500;
  camGo->transform().SetPosition(Vec3(0, 8, -15));
  camGo->transform().SetEulerAngles(Vec3(12, 0, 0));
  GameObject* sun = s.CreateObject("Sun");
  sun->transform().SetEulerAngles(Vec3(45, -30, 0));
  sun->AddComponent<Light>()->shadows = std::getenv("BENCH_NO_SHADOWS") == nullptr;
  auto sky = std::make_shared<Material>("Sky/Gradient");
  sky->SetColor("_TopColor", Color(0.25f, 0.5f, 0.85f, 1));
  sky->SetColor("_HorizonColor", Color(0.8f, 0.9f, 0.95f, 1));
  RenderSettings::skybox = sky;
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0.8f, 0.9f, 0.95f, 1);
  RenderSettings::fogEndDistance = 300;
  Prop(s, "Plane", Mat(Color(0.5f, 0.75f, 0.4f, 1)), Vec3(0, 0, 200), Vec3(8, 1, 45))
      ->GetComponent<MeshRenderer>()->castShadows = false;
  auto rnd = [](float a, float b) { return Random::Range(a, b); };
  std::shared_ptr<Material> boxMats[] = {Mat(Color(0.9f, 0.3f, 0.2f, 1)), Mat(Color(0.95f, 0.8f, 0.2f, 1))};
  std::shared_ptr<Material> sphereMats[] = {Mat(Color(0.2f, 0.5f, 0.9f, 1)), Mat(Color(1, 1, 1, 1))};
  std::shared_ptr<Material> propMats[] = {Mat(Color(0.3f, 0.6f, 0.3f, 1)), Mat(Color(0.55f, 0.4f, 0.3f, 1)),
                                          Mat(Color(0.7f, 0.7f, 0.75f, 1))};
  for (int i = 0; i < 500; ++i)
    Prop(s, "Cube", boxMats[i % 2], Vec3(rnd(-15, 15), rnd(0.5f, 6), rnd(0, 400)), Vec3(rnd(0.5f, 2)));
  for (int i = 0; i < 300; ++i)
    Prop(s, "Sphere", sphereMats[i % 2], Vec3(rnd(-15, 15), rnd(1, 8), rnd(0, 400)), Vec3(rnd(0.5f, 1.5f)));
  const char* propMeshes[] = {"Cone", "Cylinder", "Wedge", "Cube"};
  for (int i = 0; i < 1000; ++i)
    Prop(s, propMeshes[i % 4], propMats[i % 3], Vec3(rnd(-40, 40), 0.5f, rnd(-10, 420)), Vec3(rnd(0.5f, 2.5f)));
  std::vector<GameObject*> movers;
  for (int i = 0; i < 8; ++i)
    movers.push_back(Prop(s, "Sphere", sphereMats[0], Vec3(-7 + 2 * i, 3, 0), Vec3(1)));

  double tickMs = 0, finishMs = 0, presentMs = 0;  // where the frame goes (BENCH_VERBOSE)
  auto frame = [&](int n) {
    for (size_t k = 0; k < movers.size(); ++k)
      movers[k]->transform().SetPosition(Vec3(-7 + 2.0f * k, 3 + std::sin(n * 0.05f + k), 5 + std::fmod(n * 0.3f, 100.0f)));
    auto a = Clock::now();
    s.Tick(Time::kTickSeconds, true);
    auto b = Clock::now();
    glFinish();
    auto c = Clock::now();
    window->Present();
    tickMs += Ms(b - a);
    finishMs += Ms(c - b);
    presentMs += Ms(Clock::now() - c);
  };
  for (int i = 0; i < 20; ++i) frame(i);
  const int n = 120;
  auto cpuMs = [] {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  };
  tickMs = finishMs = presentMs = 0;
  double cpu0 = cpuMs();
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) frame(20 + i);
  frameMs = Ms(Clock::now() - t0) / n;
  if (const char* shot = std::getenv("BENCH_SHOT")) {
    s.Tick(Time::kTickSeconds, true);
    SaveScreenshot(shot);
  }
  double cpuPerFrame = (cpuMs() - cpu0) / n;
  drawCalls = s.GetSystem<RenderSystem>()->stats().drawCalls;
  (void)cpuPerFrame;
  if (std::getenv("BENCH_VERBOSE")) {
    const RenderStats& st = s.GetSystem<RenderSystem>()->stats();
    std::fprintf(stderr, "triangles %d visible %d culled %d casters %d receivers %d cpu %.2f ms/frame (all threads)\n",
                 st.triangles, st.visibleRenderers, st.culledRenderers, st.shadowCasters, st.shadowReceivers,
                 cpuPerFrame);
    std::fprintf(stderr, "tick and draw calls %.2f ms, until drawn %.2f ms, present %.2f ms\n", tickMs / n, finishMs / n,
                 presentMs / n);
  }
}

#ifdef UPDRAFT_APP_PATH
namespace fs = std::filesystem;

// A folder of its own under the temporary directory, removed with the object.
struct TempDir {
  fs::path path;
  explicit TempDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Starts updraft with `args` and this process's environment with `env`
// added (NAME=value each); returns its pid and the read end of its stdout.
pid_t Spawn(const std::vector<std::string>& args, int& out, const std::vector<std::string>& env = {}) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::string app = UPDRAFT_APP_PATH;
  argv.push_back(app.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  for (char** e = environ; *e; ++e) {
    std::string name(*e, std::strcspn(*e, "="));
    bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, app.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  out = fds[0];
  return pid;
}

// One start of the game in a throwaway data folder (a new player: no saved
// profile, nothing in the player's real folder touched): milliseconds from
// the spawn to its "first-frame" line, the first frame with the screens on
// it, and to its "world-frame" line, the first with the world shown whole
// behind them (see updraft --help); -1 where not seen.
struct StartTimes {
  double first = -1, world = -1;
};
StartTimes StartOnce(std::vector<std::string> args, const std::vector<std::string>& env) {
  TempDir data("updraft-startup-data");
  if (data.path.empty()) return {};
  args.insert(args.end(), {"--frames", "40", "--hidden", "--report-first-frame", "--data-dir", data.path.string()});
  int out = -1;
  auto t0 = Clock::now();
  pid_t pid = Spawn(args, out, env);
  if (pid < 0) return {};
  std::string text;
  char buf[256];
  StartTimes t;
  ssize_t got;
  while ((got = read(out, buf, sizeof buf)) > 0) {
    text.append(buf, static_cast<size_t>(got));
    if (t.first < 0 && text.find("first-frame") != std::string::npos) t.first = Ms(Clock::now() - t0);
    if (t.world < 0 && text.find("world-frame") != std::string::npos) t.world = Ms(Clock::now() - t0);
  }
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : StartTimes{};
}

double Median(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Start-up of the main scene to its home screen, warm (the driver's shader
// cache holds what an earlier start compiled) and cold (an empty cache, as
// on a first launch), and of a bare window that only clears its frame (the
// floor every start pays: process, libraries, window, context). Runs are
// interleaved so that a busy machine weighs on all three alike.
struct Startup {
  double warm = -1, cold = -1, bare = -1, warmWorld = -1, coldWorld = -1;
};
Startup StartupMs() {
  TempDir warmCache("updraft-startup-cache"), bareAssets("updraft-startup-bare");
  if (warmCache.path.empty() || bareAssets.path.empty()) return {};
  std::error_code ec;
  fs::create_directories(bareAssets.path / "Scenes", ec);
  {
    std::FILE* f = std::fopen((bareAssets.path / "Scenes" / "Bare.json").string().c_str(), "w");
    if (!f) return {};
    std::fputs(R"({"type": "Scene", "data": {"objects": [{"name": "Main Camera", "tag": "MainCamera",)"
               R"( "components": [{"type": "Camera"}]}]}})", f);
    std::fclose(f);
  }
  const std::string warmEnv = "MESA_SHADER_CACHE_DIR=" + warmCache.path.string();
  StartOnce({}, {warmEnv});  // fills the warm cache
  std::vector<double> warm, cold, bare, warmWorld, coldWorld;
  for (int i = 0; i < 7; ++i) {
    StartTimes w = StartOnce({}, {warmEnv});
    TempDir coldCache("updraft-startup-cold");
    StartTimes c = StartOnce({}, {"MESA_SHADER_CACHE_DIR=" + coldCache.path.string()});
    bare.push_back(StartOnce({"--scene", "Bare"}, {warmEnv, "UPDRAFT_ASSETS=" + bareAssets.path.string()}).first);
    warm.push_back(w.first);
    warmWorld.push_back(w.world);
    cold.push_back(c.first);
    coldWorld.push_back(c.world);
  }
  return {Median(warm), Median(cold), Median(bare), Median(warmWorld), Median(coldWorld)};
}

double PeakRssMb() {
  TempDir data("updraft-startup-data");
  int out = -1;
  pid_t pid = Spawn({"--scene", "Showcase", "--frames", "300", "--hidden", "--data-dir", data.path.string()}, out);
  if (pid < 0) return -1;
  char buf[256];
  while (read(out, buf, sizeof buf) > 0) {
  }
  close(out);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) < 0) return -1;
  return ru.ru_maxrss / 1024.0;
}
#endif

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "1", 0);
  if (!std::getenv("BENCH_APP_ONLY")) {
    double frameMs = 0;
    int drawCalls = 0;
    L1(frameMs, drawCalls);
    std::printf("render.l1.frame_ms %.2f ms\n", frameMs);
    std::printf("render.l1.draw_calls %d count\n", drawCalls);
    std::fflush(stdout);
  }
#ifdef UPDRAFT_APP_PATH
  if (std::getenv("BENCH_L1_ONLY")) return 0;
  Startup st = StartupMs();
  std::printf("app.startup_ms %.1f ms\n", st.warm);
  std::printf("app.startup_ms.cold %.1f ms\n", st.cold);
  std::printf("app.startup_ms.world %.1f ms\n", st.warmWorld);
  std::printf("app.startup_ms.world.cold %.1f ms\n", st.coldWorld);
  std::printf("app.startup_ms.bare_window %.1f ms\n", st.bare);
  std::printf("app.peak_rss_mb %.1f MB\n", PeakRssMb());
#endif
  return 0;
}
