// One UI frame's CPU work for the game's real screens: the home screen, and
// the game-over panel with its receipt, laid out on a 1080 x 1920 phone,
// hit-tested once (as a tap would be) and turned into the frame's vertex list.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/SceneFile.h"
#include "engine/ui/UI.h"
#include "game/GameComponents.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UIGameoverScreen.h"
#include "game/ui/UIManager.h"

namespace updraft {
namespace {

using game::GameplayManager;
using game::UIManager;

struct Screens {
  std::unique_ptr<Scene> scene;
  UISystem* ui = nullptr;
};

// The screens as the main scene has them, without the race behind them.
Screens Load(benchmark::State& state) {
  StaticState::ResetAll();
  game::PrepareGameRuntime();
  Screens s;
  s.scene = std::make_unique<Scene>();
  Scene::SetActive(s.scene.get());
  s.ui = &s.scene->GetOrAddSystem<UISystem>();
  s.ui->SetScreenSize(Vec2(1080, 1920));
  if (GameObject* screens = LoadTemplate("Prefabs/Screens")) {
    s.scene->Instantiate(*screens, nullptr);
  } else {
    state.SkipWithError("Prefabs/Screens did not load");
  }
  return s;
}

void Settle(Screens& s) {
  for (int i = 0; i < 60; ++i) s.scene->Tick(Time::kTickSeconds, false);  // show animations and count-ups done
  s.ui->Layout();
  s.ui->BuildDrawList();  // glyphs rasterised once, outside the timing
}

void Frame(benchmark::State& state, Screens& s) {
  std::vector<RaycastResult> hits;
  size_t quads = 0;
  for (auto _ : state) {
    s.ui->RaycastAll(Vec2(540, 300), hits);  // lays out, then tests (on a button)
    const UIDrawList& list = s.ui->BuildDrawList();
    quads = list.quadCount();
    benchmark::DoNotOptimize(hits.data());
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["elements"] = static_cast<double>(s.ui->elements().size());
  state.counters["quads"] = static_cast<double>(quads);
}

void BM_HomeScreen(benchmark::State& state) {
  Screens s = Load(state);
  Settle(s);
  if (UIManager::uiScreen != game::ScreenType::Home) state.SkipWithError("the home screen is not up");
  Frame(state, s);
  s.scene.reset();
  StaticState::ResetAll();
}
BENCHMARK(BM_HomeScreen)->Name("ui.frame.home_screen")->Unit(benchmark::kMicrosecond);

void BM_Gameover(benchmark::State& state) {
  Screens s = Load(state);
  Settle(s);
  game::RewardBreakdown& r = GameplayManager::lastReward;
  r.placing = 1;
  r.landingRegion = game::AirstripRegionType::Perfect;
  r.collectedCoins = 12;
  r.raceValue = 120;
  r.placingBonus = 36;
  r.landingBonus = 60;
  r.coinValue = 24;
  r.total = 240;
  GameplayManager::OnGameover.Raise(1, 240, game::AirstripRegionType::Perfect);
  UIManager::SetScreen(game::ScreenType::Gameover);
  Settle(s);
  Frame(state, s);
  s.scene.reset();
  StaticState::ResetAll();
}
BENCHMARK(BM_Gameover)->Name("ui.frame.gameover")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft
