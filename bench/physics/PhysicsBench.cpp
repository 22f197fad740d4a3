// Physics step and query costs on race-sized scenes.
//
// physics.step.l1: one step of a level: 500 static boxes (props and
// obstacles on the floor), 300 sphere triggers (coins and rings along the
// racing lines), 1000 objects with no physics at all, and 8 racers flying
// their lines with their velocity written every tick. physics.step.l1x4 is
// the same over a level four times as long.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace updraft {
namespace {

constexpr int kLines = 8;
constexpr float kLineSpacing = 3.0f;
constexpr float kFlyHeight = 12.0f;
constexpr float kSpeed = 60.0f;  // fast enough to need sweeping every step

struct Level {
  std::unique_ptr<Scene> scene;
  PhysicsWorld* world = nullptr;
  std::vector<Rigidbody*> racers;
  Transform* camera = nullptr;
  bool cameraMoves = false;
  float length = 0.0f;

  Level(int boxes, int triggers, int plain, float levelLength) : length(levelLength) {
    StaticState::ResetAll();
    Random::InitState(7);
    scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
    world = &scene->GetOrAddSystem<PhysicsWorld>();
    const int ground = Layers::NameToLayer("Ground");
    const int collectable = Layers::NameToLayer("Collectable");
    for (int i = 0; i < boxes; ++i) {
      GameObject* go = scene->CreateObject("prop");
      go->layer = ground;
      go->transform().SetPosition(Vec3(Random::Range(0.0f, length), Random::Range(0.0f, 4.0f),
                                       Random::Range(-6.0f, kLines * kLineSpacing + 6.0f)));
      go->AddComponent<BoxCollider>()->SetSize(Vec3(Random::Range(0.5f, 3.0f), Random::Range(0.5f, 3.0f), 1.0f));
    }
    for (int i = 0; i < triggers; ++i) {
      GameObject* go = scene->CreateObject("coin");
      go->layer = collectable;
      int line = i % kLines;
      float x = length * static_cast<float>(i / kLines) / static_cast<float>(triggers / kLines);
      go->transform().SetPosition(Vec3(x, kFlyHeight + Random::Range(-1.0f, 1.0f), line * kLineSpacing));
      auto* s = go->AddComponent<SphereCollider>();
      s->SetRadius(0.6f);
      s->SetTrigger(true);
    }
    for (int i = 0; i < plain; ++i) {
      GameObject* go = scene->CreateObject("scenery");
      go->transform().SetPosition(Vec3(Random::Range(0.0f, length), 0.0f, Random::Range(-40.0f, 40.0f)));
    }
    camera = &scene->CreateObject("camera")->transform();
    const int player = Layers::NameToLayer("Player");
    for (int line = 0; line < kLines; ++line) {
      GameObject* go = scene->CreateObject("racer");
      go->layer = player;
      go->tag = "Player";
      go->transform().SetPosition(Vec3(0.0f, kFlyHeight, line * kLineSpacing));
      go->AddComponent<CapsuleCollider>()->SetDirection(0);
      auto* rb = go->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      rb->SetFreezeRotation(true);
      racers.push_back(rb);
    }
    for (int i = 0; i < 120; ++i) Step();  // settle the broadphase
  }
  ~Level() {
    scene.reset();
    StaticState::ResetAll();
  }

  void Step() {
    for (Rigidbody* rb : racers) {
      Transform& t = rb->transform();
      if (t.position().x > length) t.SetPosition(Vec3(0.0f, kFlyHeight, t.position().z));
      rb->SetVelocity(Vec3(kSpeed, 0.0f, 0.0f));
    }
    if (cameraMoves) camera->Translate(Vec3(0.1f, 0.0f, 0.0f));
    world->Step(Time::kTickSeconds);
  }
};

void StepLevel(benchmark::State& state, int boxes, int triggers, int plain, float length, bool busy = false) {
  Level level(boxes, triggers, plain, length);
  level.cameraMoves = busy;
  for (auto _ : state) level.Step();
  state.counters["colliders"] = static_cast<double>(level.world->colliderCount());
}

void BM_StepL1(benchmark::State& state) { StepLevel(state, 500, 300, 1000, 1000.0f); }
void BM_StepL1x4(benchmark::State& state) { StepLevel(state, 2000, 1200, 1000, 4000.0f); }
// The same with something outside physics moving every tick (a camera), so
// the static colliders' transforms are checked in every step.
void BM_StepL1Busy(benchmark::State& state) { StepLevel(state, 500, 300, 1000, 1000.0f, true); }
void BM_StepL1x4Busy(benchmark::State& state) { StepLevel(state, 2000, 1200, 1000, 4000.0f, true); }

// The racer's ground test: straight down from above the racer.
void BM_Raycast(benchmark::State& state) {
  Level level(500, 300, 1000, 1000.0f);
  const LayerMask floor = Layers::GetMask({"Ground", "Default"});
  int i = 0;
  int hits = 0;
  for (auto _ : state) {
    Vec3 p = level.racers[static_cast<size_t>(i++ % kLines)]->transform().position();
    auto hit = level.world->Raycast(p + Vec3(0, 2, 0), Vec3(0, -1, 0), p.y + 5.0f, floor);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
    if ((i & 63) == 0) level.Step();
  }
  state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(std::max(i, 1));
}

// The landing grade test: a 0.5 m sphere just above the racer.
void BM_OverlapSphere(benchmark::State& state) {
  Level level(500, 300, 1000, 1000.0f);
  int i = 0;
  for (auto _ : state) {
    Vec3 p = level.racers[static_cast<size_t>(i++ % kLines)]->transform().position();
    auto found = level.world->OverlapSphere(p + Vec3(0, 0.25f, 0), 0.5f, kAllLayers);
    benchmark::DoNotOptimize(found);
    if ((i & 63) == 0) level.Step();
  }
}

BENCHMARK(BM_StepL1)->Name("physics.step.l1")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepL1x4)->Name("physics.step.l1x4")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepL1Busy)->Name("physics.step.l1.moving_camera")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepL1x4Busy)->Name("physics.step.l1x4.moving_camera")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast)->Name("physics.raycast")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere)->Name("physics.overlap_sphere")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft

BENCHMARK_MAIN();
