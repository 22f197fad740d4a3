// An animator posing on demand leaves in every transform it drives exactly
// what posing every step leaves there, whenever and wherever it is read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"

namespace updraft {
namespace {

// A body below `root` with an object at every path the controller's clips name.
std::map<std::string, Transform*> BuildBody(Scene& scene, GameObject* root, const AnimatorController& c) {
  std::map<std::string, Transform*> bones;
  for (const auto& state : c.states) {
    if (!state.clip) continue;
    for (const auto& track : state.clip->tracks) {
      Transform* at = &root->transform();
      std::string path;
      size_t from = 0;
      while (from <= track.path.size() && !track.path.empty()) {
        size_t slash = track.path.find('/', from);
        std::string name = track.path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        path += (path.empty() ? "" : "/") + name;
        if (!bones.count(path)) bones[path] = &scene.CreateObject(name, at)->transform();
        at = bones[path];
        if (slash == std::string::npos) break;
        from = slash + 1;
      }
    }
  }
  return bones;
}

bool SamePose(const Transform& a, const Transform& b) {
  return a.localPosition() == b.localPosition() && a.localRotation() == b.localRotation() &&
         a.localScale() == b.localScale();
}

// Two copies of a racer's body, one posed every step and one on demand,
// driven by the same script of parameters and frame lengths.
class PoseOnDemandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    controller = Resources::Load<AnimatorController>("Animations/Racer");
    ASSERT_TRUE(controller);
    for (int i = 0; i < 2; ++i) {
      GameObject* body = scene.CreateObject(i == 0 ? "Every Step" : "On Demand");
      animators[i] = body->AddComponent<Animator>();
      animators[i]->SetController(controller);
      bones[i] = BuildBody(scene, body, *controller);
    }
    animators[1]->SetPoseOnDemand(true);
    ASSERT_GE(bones[0].size(), 10u);
  }
  void TearDown() override { StaticState::ResetAll(); }

  // One frame of the script, the same for both copies.
  void Step(std::mt19937& rng) {
    std::uniform_real_distribution<float> dt(0.004f, 0.05f), chance(0.0f, 1.0f);
    const float roll = chance(rng);
    const bool toggle = roll < 0.03f, takeOff = roll > 0.985f;
    const float frame = dt(rng);
    for (Animator* a : animators) {
      if (toggle) a->SetBool("Running", !a->GetBool("Running"));
      if (takeOff) a->SetTrigger("Flying");
      a->Step(frame);
    }
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& [path, t] : bones[0]) out.push_back(path);
    return out;
  }

  std::shared_ptr<AnimatorController> controller;
  Scene scene;
  Animator* animators[2] = {nullptr, nullptr};
  std::map<std::string, Transform*> bones[2];
};

TEST_F(PoseOnDemandTest, ABoneReadAtAnyFrameIsWhereEveryStepPosingPutIt) {
  std::mt19937 rng(7);
  const std::vector<std::string> paths = Paths();
  std::uniform_int_distribution<size_t> pick(0, paths.size() - 1);
  std::set<std::string> fades;  // the states blended while a bone read differed before its sync
  int lagging = 0, reads = 0;
  for (int frame = 0; frame < 6000; ++frame) {
    Step(rng);
    const std::string& path = paths[pick(rng)];
    Transform& lazy = *bones[1].at(path);
    if (!SamePose(*bones[0].at(path), lazy)) ++lagging;
    Animator::SyncPoseOf(lazy);
    ++reads;
    // The bone and every bone above it are posed; world values follow.
    for (std::string p = path;; p.resize(p.rfind('/'))) {
      ASSERT_TRUE(SamePose(*bones[0].at(p), *bones[1].at(p))) << "frame " << frame << " " << p;
      if (p.find('/') == std::string::npos) break;
    }
    ASSERT_EQ(bones[0].at(path)->position(), lazy.position()) << "frame " << frame << " " << path;
    if (animators[1]->IsInTransition()) fades.insert(animators[1]->GetCurrentStateInfo().name);
  }
  // The script went through the racer's states and their cross-fades...
  EXPECT_GE(fades.size(), 3u);
  // ...and the on-demand copy really did leave bones unposed until asked.
  EXPECT_GT(lagging, reads / 4);
  animators[1]->SyncPose();
  for (const std::string& p : paths) EXPECT_TRUE(SamePose(*bones[0].at(p), *bones[1].at(p))) << p;
}

TEST_F(PoseOnDemandTest, EveryWayOfStoppingLeavesTheWholePoseInPlace) {
  const struct {
    const char* how;
    std::function<void(Animator&)> stop;
  } cases[] = {
      {"posing every step again", [](Animator& a) { a.SetPoseOnDemand(false); }},
      {"switched off", [](Animator& a) { a.SetEnabled(false); }},
      {"object deactivated", [](Animator& a) { a.gameObject().SetActive(false); }},
      {"asked for all of it", [](Animator& a) { a.SyncPose(); }},
      {"asked for its own object", [](Animator& a) { Animator::SyncPoseOf(a.transform()); }},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto differing = [&] {
      int n = 0;
      for (const std::string& p : Paths()) n += !SamePose(*bones[0].at(p), *bones[1].at(p));
      return n;
    };
    for (int frame = 0; frame < 240 || differing() == 0; ++frame) {
      ASSERT_LT(frame, 2000) << "the on-demand body never fell behind";
      Step(rng);
    }
    c.stop(*animators[1]);
    int differ = differing();
    if (std::string(c.how) == "asked for its own object") {
      EXPECT_GT(differ, 0) << "the body's own pose needs none of its bones";
      animators[1]->SyncPose();
      differ = differing();
    }
    EXPECT_EQ(differ, 0);
    animators[1]->gameObject().SetActive(true);
    animators[1]->SetEnabled(true);
    animators[1]->SetPoseOnDemand(true);
    animators[0]->Rebind();
    animators[1]->Rebind();
  }
}

TEST_F(PoseOnDemandTest, AnAnimatorRemovedWhilePosingOnDemandLeavesTheOthersWorking) {
  std::mt19937 rng(3);
  GameObject* spare = scene.CreateObject("Spare");
  auto* other = spare->AddComponent<Animator>();
  other->SetController(controller);
  auto spareBones = BuildBody(scene, spare, *controller);
  other->SetPoseOnDemand(true);
  for (int frame = 0; frame < 120; ++frame) {
    Step(rng);
    other->Step(0.016f);
  }
  scene.Destroy(spare);
  scene.Tick(0.016f, false);  // removed at the end of the frame
  for (int frame = 0; frame < 120; ++frame) Step(rng);
  Animator::SyncPoseOf(*bones[1].at("Hips/Spine/Head"));
  EXPECT_TRUE(SamePose(*bones[0].at("Hips/Spine/Head"), *bones[1].at("Hips/Spine/Head")));
}

// A constraint following a bone of an on-demand body follows the same point.
TEST_F(PoseOnDemandTest, AConstraintFollowsTheBoneAsPosedEveryStep) {
  std::mt19937 rng(5);
  PositionConstraint* follow[2];
  for (int i = 0; i < 2; ++i) {
    follow[i] = scene.CreateObject("Glider")->AddComponent<PositionConstraint>();
    follow[i]->source = bones[i].at("Glider Grip");
  }
  for (int frame = 0; frame < 600; ++frame) {
    Step(rng);
    for (auto* f : follow) f->Apply();
    ASSERT_EQ(follow[0]->transform().position(), follow[1]->transform().position()) << frame;
  }
}


// A constraint whose source is its own object's parent, a bone the animator
// poses: the object's own walk up poses the parent it reads.
TEST_F(PoseOnDemandTest, AConstraintOnItsParentBoneFollowsItAsPosedEveryStep) {
  std::mt19937 rng(11);
  GameObject* riders[2];
  for (int i = 0; i < 2; ++i) {
    Transform* spine = bones[i].at("Hips/Spine");
    riders[i] = scene.CreateObject("Rider", spine);
    auto* p = riders[i]->AddComponent<PositionConstraint>();
    p->source = spine;
    p->translationOffset = {0.0f, 0.5f, 0.25f};
    auto* r = riders[i]->AddComponent<RotationConstraint>();
    r->source = spine;
    r->rotationOffset = {10.0f, 0.0f, 5.0f};
  }
  for (int frame = 0; frame < 600; ++frame) {
    Step(rng);
    for (GameObject* g : riders) {
      g->GetComponent<PositionConstraint>()->Apply();
      g->GetComponent<RotationConstraint>()->Apply();
    }
    ASSERT_EQ(riders[0]->transform().position(), riders[1]->transform().position()) << frame;
    ASSERT_EQ(riders[0]->transform().rotation(), riders[1]->transform().rotation()) << frame;
  }
}

}  // namespace
}  // namespace updraft
