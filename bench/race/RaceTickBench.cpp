// The cost of a headless tick of whole races in the main scene, four racers
// under the aim autopilot, race after race (set-ups, runs, flights, landings
// and crashes alike).
//
// race.tick.4_racers: the racers as they ship, bodies animated and ragdolls
// falling at a crash. race.tick.4_racers_no_animation: the same races with
// every racer's animators switched off and its ragdoll unplugged, so the
// two figures of one run show what the bodies cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/SceneFile.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/core/GameplayManager.h"

namespace updraft {
namespace {

using game::GameplayManager;
using game::GameplayState;

// Takes the animation out of every racer of a race just set up.
void StillBodies() {
  if (!GameplayManager::players) return;
  for (auto& entry : *GameplayManager::players) {
    game::CharacterBehaviour* racer = entry ? entry->character.get() : nullptr;
    if (!racer) continue;
    for (Animator* a : racer->gameObject().GetComponentsInChildren<Animator>()) a->SetEnabled(false);
    racer->characterBody = nullptr;  // a crash no longer frees the bones
  }
}

void RaceTicks(benchmark::State& state, bool animated) {
  StaticState::ResetAll();
  game::PrepareGameRuntime();
  Random::InitState(7);
  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  Subscription still = 0;
  if (!animated)
    still = GameplayManager::OnChangeState.Subscribe([](GameplayState s) {
      if (s == GameplayState::Home_Waiting) StillBodies();
    });
  if (!LoadSceneFile(*scene, "Scenes/Main")) {
    state.SkipWithError("the main scene did not load");
    return;
  }
  auto& races = scene->GetOrAddSystem<game::AutopilotRaces>();
  game::AutopilotRaces::Options options;
  options.races = 1 << 20;  // as many as the measurement takes
  races.Configure(game::Autopilot::Make("aim", 7), options);
  if (!animated) StillBodies();  // the first race was set up with the scene

  for (auto _ : state) scene->Tick(Time::kTickSeconds, false);
  state.counters["races"] = static_cast<double>(races.results().size());

  if (still) GameplayManager::OnChangeState.Unsubscribe(still);
  scene.reset();
  StaticState::ResetAll();
}

BENCHMARK_CAPTURE(RaceTicks, animated, true)->Name("race.tick.4_racers")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RaceTicks, still, false)->Name("race.tick.4_racers_no_animation")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft

// Each measurement plays some races through (about 2400 ticks a race), so
// the default is several seconds, not half of one; --benchmark_min_time on
// the command line still wins.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = "--benchmark_min_time=4";
  args.insert(args.begin() + 1, minTime.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
