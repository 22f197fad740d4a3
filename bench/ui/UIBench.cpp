// One UI frame's CPU work for a busy screen: layout, a hit test and building
// the vertex list, for 200 elements (panels, rounded buttons with labels,
// icons and texts).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/ui/UI.h"

namespace updraft {
namespace {

RectTransform* Add(Scene& s, GameObject* parent, Vec2 pos, Vec2 size) {
  GameObject* go = s.CreateObject("Element", &parent->transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

void BM_UIFrame(benchmark::State& state) {
  StaticState::ResetAll();
  Scene scene;
  UISystem& ui = scene.GetOrAddSystem<UISystem>();
  ui.SetScreenSize(Vec2(1080, 1920));
  GameObject* root = scene.CreateObject("Canvas");
  root->AddComponent<Canvas>();
  int elements = 0;
  // 20 panels, each with 3 buttons (image + label) and 3 icons: 20 * 10 = 200.
  for (int p = 0; p < 20; ++p) {
    auto* panel = Add(scene, root, Vec2(0, -900 + p * 90), Vec2(1000, 80));
    auto* bg = panel->gameObject().AddComponent<Image>();
    bg->shape = ImageShape::RoundedRect;
    bg->cornerRadius = 20;
    bg->raycastTarget = false;
    ++elements;
    for (int b = 0; b < 3; ++b) {
      auto* btn = Add(scene, &panel->gameObject(), Vec2(-300 + b * 200, 0), Vec2(180, 70));
      auto* img = btn->gameObject().AddComponent<Image>();
      img->shape = ImageShape::RoundedRect;
      img->cornerRadius = 30;
      btn->gameObject().AddComponent<Button>();
      auto* label = Add(scene, &btn->gameObject(), Vec2(0), Vec2(180, 70));
      auto* text = label->gameObject().AddComponent<Text>();
      text->text = "LVL. " + std::to_string(p * 3 + b);
      text->fontSize = 36;
      text->alignment = TextAnchor::MiddleCenter;
      text->raycastTarget = false;
      elements += 2;
    }
    for (int i = 0; i < 3; ++i) {
      auto* icon = Add(scene, &panel->gameObject(), Vec2(320 + i * 60, 0), Vec2(50, 50));
      icon->gameObject().AddComponent<Image>()->shape = ImageShape::Circle;
      ++elements;
    }
  }
  ui.Layout();
  ui.BuildDrawList();  // glyphs rasterised once, outside the timing
  std::vector<RaycastResult> hits;
  size_t quads = 0;
  for (auto _ : state) {
    ui.RaycastAll(Vec2(540 - 100, 960), hits);  // lays out, then tests (on a button)
    const UIDrawList& list = ui.BuildDrawList();
    quads = list.quadCount();
    benchmark::DoNotOptimize(hits.data());
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["elements"] = elements;
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_UIFrame)->Name("ui.frame.200_elements")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft

BENCHMARK_MAIN();
