// theme.apply_ms: dressing a freshly built race in a theme, headless: the
// level theme (sky, fog, light, level colours, floor) and the racers'
// palettes, rings and gliders, as the race does at every set-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/SceneFile.h"
#include "game/GameComponents.h"
#include "game/themes/ThemeManager.h"

namespace {

using namespace updraft;

Scene* RaceScene() {
  static Scene* scene = [] {
    const auto dataDir = std::filesystem::temp_directory_path() / "updraft-theme-bench";
    std::filesystem::remove_all(dataDir);
    PreferenceStore::SetDataDir(dataDir.string());
    Log::SetQuiet(true);
    game::PrepareGameRuntime();
    auto* s = new Scene();
    Scene::SetActive(s);
    if (!LoadSceneFile(*s, "Scenes/Main")) std::fprintf(stderr, "theme bench: the main scene did not load\n");
    for (int i = 0; i < 3; ++i) s->Tick(Time::kTickSeconds, false);  // the race is set up
    return s;
  }();
  return scene;
}

void ThemeApply(benchmark::State& state) {
  Scene* scene = RaceScene();
  const auto& themes = game::ThemeManager::LevelThemes();
  size_t i = 0;
  for (auto _ : state) {
    if (!themes.empty()) game::ThemeManager::SetTheme(themes[i++ % themes.size()]);
    game::ThemeManager::SetPlayerTheme();
    // The frame the race set-up ends in, untimed: it removes the previous
    // theme's ground tiles and scenery, as the game does, so every apply
    // starts from one dressed race and not from all the earlier ones.
    state.PauseTiming();
    scene->Tick(Time::kTickSeconds, false);
    state.ResumeTiming();
  }
  state.counters["themes"] = static_cast<double>(themes.size());
  state.counters["objects"] = static_cast<double>(scene->objectCount());
}
BENCHMARK(ThemeApply)->Name("theme.apply_ms")->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
