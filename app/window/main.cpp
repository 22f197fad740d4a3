// updraft: the game in a window.
//
//   updraft [options]     (every option: Usage below, or updraft --help)
//
// The mouse is the finger: a click starts the run, holding climbs, letting
// go dives; after the landing or the crash the game-over panel's continue
// button goes on to the next race.
// --autopilot lets a pilot (hold, release, random, aim) play N races in the
// window at a fixed 1/60 s per frame, prints one line per race and a summary
// as updraft-sim does, and saves screenshots of each race into DIR.
//
// --scene names a scene file under assets/Scenes ("Showcase"); --frames runs
// that many fixed 1/60 s frames and exits, writing the last one to
// --screenshot when given. --stats shows the frame-time line (F1 toggles it)
// and prints it once a second.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SdlRumbleVibrator.h"
#include "engine/platform/StartupReveal.h"
#include "engine/platform/Window.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/BrowserVibrator.h"
#include "engine/platform/web/WebPage.h"
#endif
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/UISystem.h"
#include "app/window/RaceWindow.h"
#ifdef __EMSCRIPTEN__
#include "app/window/PageProbe.h"
#endif
#include "game/GameComponents.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/VibrationController.h"

using namespace updraft;

namespace {

struct Options {
  std::string scene;
  WindowOptions window;
  std::string screenshot;
  int frames = 0;
  bool stats = false;
  bool reportFirstFrame = false;
  std::string autopilot;
  int races = 1;
  int seed = 1;
  std::string shots;
  std::string dataDir;
  std::string analytics;  // --analytics URL
  std::string record;  // --record FILE
  std::string script;  // --script FILE
  bool verbose = false;
};

void Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: updraft [options]\n"
               "Plays the game in a window: the mouse is the finger (click to start, hold to\n"
               "climb, let go to dive).\n\n"
               "  --scene NAME          scene to play (assets/Scenes/NAME.json; default Main)\n"
               "  --size WxH            window size in pixels (default 540x960)\n"
               "  --fullscreen          fill the screen\n"
               "  --hidden              no visible window (screenshots, tests)\n"
               "  --stats               show the frame-time line (F1 toggles it), print it each second\n"
               "  --frames N            run N fixed 1/60 s frames, then exit\n"
               "  --screenshot FILE.png save the last frame (with --frames; 1 frame if not given)\n"
               "  --autopilot NAME      a pilot plays: hold, release, random or aim (one line a race)\n"
               "  --races N             races the autopilot plays (default 1)\n"
               "  --seed S              seed of the autopilot's races (default 1)\n"
               "  --shots DIR           with --autopilot: PNG screenshots of each race (start,\n"
               "                        take-off, mid-flight, touchdown or crash, result)\n"
               "  --record FILE         write each race to FILE as a scenario that replays it\n"
               "                        (updraft-sim --scenario FILE)\n"
               "  --script FILE         play a finger script (\"<seconds> down|up\" lines) as mouse\n"
               "                        events at the middle of the window\n"
               "  --data-dir DIR        folder of the saved game (default: UPDRAFT_DATA_DIR or\n"
               "                        ~/.local/share/updraft)\n"
               "  --analytics URL       send the analytics events to URL (an http(s) address that\n"
               "                        takes event batches) instead of the settings' endpoint\n"
               "  --report-first-frame  print \"first-frame\" once the first frame with the scene's\n"
               "                        screens on it is shown (the home screen fades in from the\n"
               "                        frame after the first; a scene without screens: its first),\n"
               "                        and \"world-frame\" once the 3D world is shown whole behind\n"
               "                        them (it fades in from the sky's colour after the screens)\n"
               "  --verbose             print the log's information lines too\n"
               "  --help                show this text\n");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "updraft: %s needs a value\n", a.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      if (!ParseSize(v, o.window.width, o.window.height)) {
        std::fprintf(stderr, "updraft: --size wants WxH, e.g. 540x960 (got \"%s\")\n", v.c_str());
        return false;
      }
    } else if (a == "--fullscreen") {
      o.window.fullscreen = true;
    } else if (a == "--hidden") {
      o.window.hidden = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (!end || *end || n < 1 || n > 1000000) {
        std::fprintf(stderr, "updraft: --frames wants a whole number from 1 (got \"%s\")\n", v.c_str());
        return false;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--autopilot") {
      if (!value(o.autopilot)) return false;
    } else if (a == "--shots") {
      if (!value(o.shots)) return false;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--analytics") {
      if (!value(o.analytics)) return false;
    } else if (a == "--record") {
      if (!value(o.record)) return false;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--races" || a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      const long lowest = a == "--races" ? 1 : 0;
      if (!end || *end || n < lowest || n > 1000000) {
        std::fprintf(stderr, "updraft: %s wants a whole number from %ld (got \"%s\")\n", a.c_str(), lowest, v.c_str());
        return false;
      }
      (a == "--races" ? o.races : o.seed) = static_cast<int>(n);
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--report-first-frame") {
      o.reportFirstFrame = true;
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "updraft: unknown option %s\n", a.c_str());
      return false;
    }
  }
  if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
  if (!o.shots.empty() && o.autopilot.empty()) {
    std::fprintf(stderr, "updraft: --shots goes with --autopilot\n");
    return false;
  }
  return true;
}

std::string ScenePath(const std::string& name) {
  if (name.empty()) return Resources::Exists("Scenes/Main") ? "Scenes/Main" : "Scenes/Showcase";
  return name.rfind("Scenes/", 0) == 0 ? name : "Scenes/" + name;
}

// The scene and every asset folder but the scenes: a start reads nearly all
// of their documents, building the scene and the first level.
std::vector<std::string> StartDocuments(const std::string& scene) {
  std::vector<std::string> paths{scene};
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Resources::Root(), ec)) {
    std::string name = e.path().filename().string();
    if (e.is_directory(ec) && name != "Scenes") paths.push_back(name);
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts (Window.h).
  Window::PrepareEnvironment();
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
#ifdef __EMSCRIPTEN__
  web::PrepareForPage();
#endif
  // A player's console shows what goes wrong, not the game's chatter.
  Log::SetQuiet(!o.verbose);
  std::string path = ScenePath(o.scene);
  if (!Resources::IsSafePath(path) || !Resources::Exists(path)) {
    std::fprintf(stderr, "updraft: no scene \"%s\" (%s.json under %s)\n", o.scene.c_str(), path.c_str(),
                 Resources::Root().c_str());
    return 1;
  }
  if (!o.dataDir.empty()) PreferenceStore::SetDataDir(o.dataDir);
  if (!o.analytics.empty()) game::AnalyticsManager::endpointOverride = o.analytics;
  if (std::string lockError; !PreferenceStore::ClaimDataDir(lockError)) {
    std::fprintf(stderr, "updraft: %s\n", lockError.c_str());
    return 1;
  }
  game::PrepareGameRuntime();

  // The scene's file, the asset files a start reads, the model files and the
  // fonts are read on other threads while the window opens.
  Resources::PrefetchDocuments(StartDocuments(path));
  MeshLibrary::PrefetchModels("Meshes");
  Font::PrefetchFiles("Fonts");
  std::string error;
  auto window = Window::Create(o.window, &error);
  if (!window) {
    Log::Error("updraft: {}", error);
    return 1;
  }
  // A controller that rumbles stands in for the phone's vibrator.
  if (auto rumble = SdlRumbleVibrator::Create()) game::VibrationController::SetBackend(std::move(rumble));
#ifdef __EMSCRIPTEN__
  // In a browser the page's vibration call is the phone's own vibrator.
  game::VibrationController::SetBackend(std::make_shared<web::BrowserVibrator>());
#endif
  Scene scene;
  Scene::SetActive(&scene);
  RenderSystem::Of(scene);
  if (!o.record.empty()) window::AddRaceRecorder(scene, o.record);
  if (!o.script.empty() && !window::AddScriptedPointer(scene, o.script)) return 2;
  if (!LoadSceneFile(scene, path)) Log::Error("updraft: scene {} did not load fully", path);

  // The screens first, the world fading in behind them (StartupReveal.h).
  StartupReveal reveal(scene);
  AppLoop loop(scene, window.get());
  loop.SetShowStats(o.stats);
  bool first = true, worldFirst = true, shotOk = true, droppedReads = false;
  int frame = 0;
#ifdef __EMSCRIPTEN__
  window::AddPageProbe(scene);
#endif
  window::AutopilotRun autopilot;
  const bool piloted = !o.autopilot.empty();
  if (piloted) {
    window::AutopilotOptions pilotOptions{o.autopilot, o.races, o.seed, o.shots};
    if (!autopilot.Start(scene, pilotOptions)) return 2;
    // One tick per frame: the pilot sees every frame, and a slow virtual
    // display slows the race down instead of skipping through it.
    loop.SetFixedStep(true);
  }
  // The home screen fades in from nothing: its first tick shows nothing, so
  // the first frame presents its second (StartupReveal::FirstPictureShows).
  loop.firstPictureShows = [&] { return reveal.FirstPictureShows(); };
  loop.beforePresent = [&] {
    ++frame;
    if (o.frames > 0 && frame == o.frames && !o.screenshot.empty()) {
      shotOk = SaveScreenshot(o.screenshot);
      if (shotOk) Log::Info("updraft: wrote {}", o.screenshot);
    }
    if (piloted) autopilot.AfterRender();
  };
  // A script counts in game time: one tick a frame, so a slow display
  // slows it down instead of skipping through it.
  if (o.frames > 0 || !o.script.empty()) loop.SetFixedStep(true);

  double lastPrint = 0;
  auto start = std::chrono::steady_clock::now();
  auto runFrame = [&]() -> bool {
    if (!loop.RunFrame()) return false;
    // Start-up ends when the player sees the game, screens included.
    const UISystem* ui = scene.GetSystem<UISystem>();
    const bool screensDrew = frame > 0 && (!ui || ui->screenQuadCount() > 0);
    if (loop.ticksLastFrame() > 0) reveal.AfterFrame(loop.ticksLastFrame() * Time::kTickSeconds, screensDrew);
    auto report = [&](bool& pending, bool now, const char* line) {
      if (!pending || !now) return;
      pending = false;
      if (o.reportFirstFrame) {
        std::printf("%s\n", line);
        std::fflush(stdout);
      }
    };
    report(first, screensDrew, "first-frame");
    // ... and the world behind them, drawn whole with no veil over it.
    report(worldFirst, frame > 0 && reveal.worldWhole(), "world-frame");
    // By then the start has read what it reads.
    if (!worldFirst && !droppedReads) {
      droppedReads = true;
      Resources::DropPrefetched();
      Font::DropPrefetched();
    }
    if (o.stats) {
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (t - lastPrint >= 1.0) {
        lastPrint = t;
        std::printf("%s\n", loop.stats().Line().c_str());
        std::fflush(stdout);
      }
    }
    if (o.frames > 0 && frame >= o.frames) return false;
    if (piloted && autopilot.done()) return false;
    if (loop.ticksLastFrame() == 0) RestAfterIdleFrame();
    return true;
  };
  auto finish = [&]() -> int {
    if (piloted && !autopilot.Finish()) shotOk = false;
    if (!loop.quitRequested()) scene.ApplicationQuit();
    PreferenceStore::Flush();  // saves made in the background are on disk before the app ends
    return shotOk ? 0 : 1;
  };
  return RunMainLoop(runFrame, finish);
}
