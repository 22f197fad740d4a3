// A frame of a real race, with and without the camera's screen effects, one
// "name value unit" line each:
//   render.race.frame_ms          mean frame (tick + draw + finish) at 540x960
//                                 mid-flight, cloud fog and camera dirt on
//   render.race.plain_frame_ms    the same frame with both off
//   render.race.effects_ratio     the first over the second
// The aim autopilot flies the main scene's first race to mid-flight; then the
// race is held still (time scale 0) so that both figures time the same view,
// in alternating blocks so that a busy machine weighs on both alike.
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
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

using namespace updraft;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "1", 0);
  const auto dataDir = std::filesystem::temp_directory_path() / "updraft-race-frame-bench";
  std::filesystem::remove_all(dataDir);
  PreferenceStore::SetDataDir(dataDir.string());
  game::PrepareGameRuntime();
  WindowOptions o;
  o.width = 540;
  o.height = 960;
  o.hidden = true;
  o.vsync = false;
  std::string error;
  auto window = Window::Create(o, &error);
  if (!window) {
    std::fprintf(stderr, "race_frame_figures: %s (run under xvfb-run)\n", error.c_str());
    return 1;
  }
  Scene scene;
  Scene::SetActive(&scene);
  RenderSystem::Of(scene);
  if (!LoadSceneFile(scene, "Scenes/Main")) {
    std::fprintf(stderr, "race_frame_figures: the main scene did not load\n");
    return 1;
  }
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
    const auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) frame();
    ms[on] += Ms(Clock::now() - t0);
    frames[on] += 20;
  }
  if (const char* shot = std::getenv("BENCH_SHOT")) SaveScreenshot(shot);
  const double withEffects = ms[1] / frames[1], plain = ms[0] / frames[0];
  std::printf("render.race.frame_ms %.2f ms\n", withEffects);
  std::printf("render.race.plain_frame_ms %.2f ms\n", plain);
  std::printf("render.race.effects_ratio %.3f ratio\n", withEffects / plain);
  return 0;
}
