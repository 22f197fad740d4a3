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
  RaceScene();
  const auto& themes = game::ThemeManager::LevelThemes();
  size_t i = 0;
  for (auto _ : state) {
    if (!themes.empty()) game::ThemeManager::SetTheme(themes[i++ % themes.size()]);
    game::ThemeManager::SetPlayerTheme();
  }
  state.counters["themes"] = static_cast<double>(themes.size());
}
BENCHMARK(ThemeApply)->Name("theme.apply_ms")->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
