// One frame of animation for a full race: 20 racers of 15 bones each, all
// playing a looping run clip (rotations on every bone, hips bob), evaluated
// by the animation system as the frame does after Update.
#include <benchmark/benchmark.h>

#include "engine/anim/Anim.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace updraft {
namespace {

// Each row holds a bone's name and its parent's path below the racer, empty for a direct child. A
// parent's row must come before its children's, since the tree is built in one pass that looks
// parents up by path.
const char* kBones[15][2] = {
    {"Hips", ""},           {"Spine", "Hips"},     {"Chest", "Hips/Spine"},
    {"Neck", "Hips/Spine/Chest"}, {"Head", "Hips/Spine/Chest/Neck"},
    {"ShoulderL", "Hips/Spine/Chest"}, {"ArmL", "Hips/Spine/Chest/ShoulderL"}, {"HandL", "Hips/Spine/Chest/ShoulderL/ArmL"},
    {"ShoulderR", "Hips/Spine/Chest"}, {"ArmR", "Hips/Spine/Chest/ShoulderR"}, {"HandR", "Hips/Spine/Chest/ShoulderR/ArmR"},
    {"UpLegL", "Hips"}, {"LegL", "Hips/UpLegL"}, {"UpLegR", "Hips"}, {"LegR", "Hips/UpLegR"},
};

std::shared_ptr<AnimatorController> RunController() {
  Json tracks = Json::array();
  for (auto& b : kBones) {
    // Joins parent path and name: ArmL becomes "Hips/Spine/Chest/ShoulderL/ArmL", while Hips stays
    // "Hips".
    std::string path = std::string(b[1]).empty() ? b[0] : std::string(b[1]) + "/" + b[0];
    // The keys at 0 and 1 are equal, so the loop wraps without a jump.
    tracks.push_back({{"path", path}, {"property", "localRotation"},
                      {"keys", {{{"t", 0}, {"v", {-20, 0, 0}}}, {{"t", 0.25}, {"v", {0, 10, 0}}},
                                {{"t", 0.5}, {"v", {20, 0, 0}}}, {{"t", 0.75}, {"v", {0, -10, 0}}},
                                {{"t", 1}, {"v", {-20, 0, 0}}}}}});
  }
  tracks.push_back({{"path", "Hips"}, {"property", "localPosition"},
                    {"keys", {{{"t", 0}, {"v", {0, 1, 0}}}, {{"t", 0.5}, {"v", {0, 1.1, 0}}}, {{"t", 1}, {"v", {0, 1, 0}}}}}});
  // Running defaults to true, so the condition for leaving Idle holds without any code setting it.
  Json data = {{"parameters", {{{"name", "Running"}, {"type", "Bool"}, {"default", true}}}},
               {"defaultState", "Idle"},
               {"states", {{{"name", "Idle"}}, {{"name", "Run"}, {"clip", {{"loop", true}, {"length", 1}, {"tracks", tracks}}}}}},
               {"transitions", {{{"from", "Idle"}, {"to", "Run"}, {"duration", 0.2},
                                 {"conditions", {{{"mode", "If"}, {"parameter", "Running"}}}}}}}};
  return AnimatorController::Parse(data, "bench run controller");
}

void BM_AnimFrame(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, so each
  // call starts from reset statics and a new scene.
  StaticState::ResetAll();
  Scene scene;
  auto controller = RunController();
  for (int r = 0; r < 20; ++r) {
    GameObject* racer = scene.CreateObject("Racer");
    for (auto& b : kBones) {
      Transform* parent = std::string(b[1]).empty() ? &racer->transform() : racer->transform().Find(b[1]);
      scene.CreateObject(b[0], parent);
    }
    auto* a = racer->AddComponent<Animator>();
    a->SetController(controller);
    // Speeds run from 1.00 to 1.19.
    a->speed = 1.0f + 0.01f * static_cast<float>(r);  // out of step with each other
  }
  auto& sys = scene.GetOrAddSystem<AnimationSystem>();
  // 30 ticks of 1/60 s make 0.5 s, longer than the 0.2 s transition.
  for (int i = 0; i < 30; ++i) {  // past the cross-fade into the run
    Time::BeginTick(Time::kTickSeconds);
    sys.AfterUpdate(scene);
  }
  for (auto _ : state) {
    // The clock moves on before each evaluation; calling the system directly keeps the rest of a
    // scene tick out of the figure.
    Time::BeginTick(Time::kTickSeconds);
    sys.AfterUpdate(scene);
  }
  state.counters["animators"] = static_cast<double>(sys.animatorCount());
  // Written out by hand, 300 in all: change it along with the racer loop or the bone table.
  state.counters["bones"] = 20 * 15;
}
BENCHMARK(BM_AnimFrame)->Name("anim.frame.20_animators")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace updraft

BENCHMARK_MAIN();
