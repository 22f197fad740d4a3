// Frame loop and template copy costs of the engine core.
#include <benchmark/benchmark.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Fields.h"

namespace updraft {
namespace {

// A little arithmetic per frame, like a coin bobbing on its line.
class Bobber : public Component {
  UPDRAFT_COMPONENT(Bobber)
 public:
  float phase = 0.0f, height = 0.0f, speed = 1.3f;
  void Update() override {
    phase += speed * Time::deltaTime();
    if (phase > 6.2831853f) phase -= 6.2831853f;
    height = phase * (1.0f - phase * 0.16f);
  }
};

// A template part with authored values and references inside the tree.
class Part : public Component {
  UPDRAFT_COMPONENT(Part)
 public:
  float mass = 1.0f;
  int32_t slot = 0;
  Vec3 offset{0.0f};
  std::string label = "part";
  Ref<GameObject> root;
  Ref<Part> next;
  Ref<Transform> anchor;
  void Visit(FieldVisitor& v) override {
    Field(v, "mass", mass);
    Field(v, "slot", slot);
    Field(v, "offset", offset);
    Field(v, "label", label);
    Field(v, "root", root);
    Field(v, "next", next);
    Field(v, "anchor", anchor);
  }
};

void FrameWith10kObjects(benchmark::State& state) {
  StaticState::ResetAll();
  Scene scene;
  for (int i = 0; i < 10000; ++i) {
    auto* b = scene.CreateObject("coin")->AddComponent<Bobber>();
    b->phase = static_cast<float>(i) * 0.001f;
  }
  scene.Tick(Time::kTickSeconds, false);  // Start runs once, outside the timing
  for (auto _ : state) scene.Tick(Time::kTickSeconds, false);
  state.counters["objects"] = static_cast<double>(scene.objectCount());
}
BENCHMARK(FrameWith10kObjects)->Name("engine.frame.10k_objects")->Unit(benchmark::kMillisecond);

// 50 objects: a root with 7 branches of 6 parts each, every part pointing at
// the root, at the next part and at its branch's anchor.
GameObject* BuildTemplate(Scene& store) {
  GameObject* root = store.CreateObject("racer");
  Part* rootPart = root->AddComponent<Part>();
  Part* previous = rootPart;
  for (int b = 0; b < 7; ++b) {
    GameObject* branch = store.CreateObject("branch", &root->transform());
    for (int p = 0; p < 6; ++p) {
      GameObject* go = store.CreateObject("part", p == 0 ? &branch->transform() : &previous->transform());
      Part* part = go->AddComponent<Part>();
      part->slot = b * 6 + p;
      part->root = Ref<GameObject>(root);
      part->anchor = Ref<Transform>(&branch->transform());
      previous->next = Ref<Part>(part);
      previous = part;
    }
  }
  return root;
}

void Instantiate50(benchmark::State& state) {
  StaticState::ResetAll();
  ComponentRegistry::Register<Part>();
  Scene store;
  store.isTemplateStore = true;
  Scene scene;
  GameObject* tmpl = BuildTemplate(store);
  state.counters["objects"] = static_cast<double>(store.objectCount());
  int made = 0;
  for (auto _ : state) {
    GameObject* copy = scene.Instantiate(*tmpl);
    benchmark::DoNotOptimize(copy);
    if (++made == 64) {
      // Clear out copies now and then, outside the timing.
      state.PauseTiming();
      for (GameObject* r : scene.Roots()) scene.Destroy(r);
      scene.Tick(Time::kTickSeconds, false);
      made = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(Instantiate50)->Name("engine.instantiate.50_objects")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft

BENCHMARK_MAIN();
