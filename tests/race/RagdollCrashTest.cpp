// The authored racer crashing on real physics: the body falls as a ragdoll
// and comes to rest on what it hit, whole and above the ground; the glider
// tears off on its own body.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RaceTestKit.h"
#include "engine/anim/Anim.h"
#include "engine/core/Transform.h"
#include "engine/io/SceneFile.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/GliderBehaviour.h"

namespace updraft::game {
namespace {

constexpr int kGroundLayer = 11;
constexpr int kObstacleLayer = 12;
constexpr float kGroundTop = 0.0f;

class RagdollCrash : public testing_kit::RaceTest, public ::testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    RegisterRenderComponents();
    RegisterAnimComponents();
    Physics::LoadSettings();
    UseLevelSettings(1);
  }

  void MakeBox(const char* name, int layer, Vec3 centre, Vec3 size) {
    GameObject* go = scene->CreateObject(name);
    go->layer = layer;
    go->transform().SetPosition(centre);
    go->AddComponent<BoxCollider>()->SetSize(size);
  }

  // The authored racer flying along +x at `speed`, 3 m over the ground, into
  // a wall 4 m ahead.
  CharacterBehaviour* LaunchRacer(float speed) {
    MakeBox("Ground", kGroundLayer, {0, kGroundTop - 1.0f, 0}, {400, 2, 60});
    MakeBox("Wall", kObstacleLayer, {6.0f, 3.0f, 0}, {1.0f, 8.0f, 8.0f});
    GameObject* model = LoadTemplate("Prefabs/Racer");
    EXPECT_NE(model, nullptr);
    GameObject* go = scene->Instantiate(*model);
    go->transform().SetPosition({0, 3.0f, 0});
    go->transform().SetLocalRotation(math::Euler(0.0f, 90.0f, 0.0f));
    auto* racer = go->GetComponent<CharacterBehaviour>();
    racer->Initialize();
    racer->settings.flyingSpeed = speed;
    racer->SetBehaviourState(CharacterState::Flying);
    racer->speed = speed;
    racer->targetSpeed = speed;
    return racer;
  }
};

TEST_P(RagdollCrash, ComesToRestWholeAndAboveTheGround) {
  const float speed = GetParam();
  CharacterBehaviour* racer = LaunchRacer(speed);
  CharacterRagdoll& ragdoll = *racer->characterBody;
  ASSERT_GE(ragdoll.bodys.size(), 10u);
  ragdoll.restAfter = 0.0f;  // the body must come to rest by itself
  TickFor(1.0f);
  ASSERT_EQ(racer->behaviourState, CharacterState::Die) << "the racer should have hit the wall";

  // How far each bone may stray from its parent bone: its rest distance plus
  // a little give in the joint.
  std::vector<float> restGap;
  for (auto& rb : ragdoll.bodys) {
    const Transform& t = rb->transform();
    restGap.push_back(glm::length(t.localPosition()));
  }
  // Where every bone is 4 s after the crash, to see it has stopped by 5 s.
  std::vector<Vec3> at4s;
  const int ticks = static_cast<int>(5.0f / Time::kTickSeconds);
  for (int tick = 1; tick <= ticks; ++tick) {
    Tick();
    for (size_t i = 0; i < ragdoll.bodys.size(); ++i) {
      const Transform& t = ragdoll.bodys[i]->transform();
      ASSERT_GT(t.position().y, kGroundTop - 0.1f) << t.gameObject().name << " sank into the ground at tick " << tick;
      ASSERT_LT(t.position().x, 6.0f - 0.5f) << t.gameObject().name << " passed through the wall at tick " << tick;
      if (i > 0) {
        const float gap = glm::distance(t.position(), t.parent()->position());
        ASSERT_LT(gap, restGap[i] + 0.15f) << t.gameObject().name << " tore off its joint at tick " << tick;
      }
    }
    if (tick == ticks - 60)
      for (auto& rb : ragdoll.bodys) at4s.push_back(rb->transform().position());
  }
  for (size_t i = 0; i < ragdoll.bodys.size(); ++i)
    EXPECT_LT(glm::distance(ragdoll.bodys[i]->transform().position(), at4s[i]), 0.02f)
        << ragdoll.bodys[i]->gameObject().name << " still moves 5 s after the crash";
  EXPECT_TRUE(ragdoll.IsSettled());

  // The glider left on its own body, with gravity, and is not inside the wall.
  GliderBehaviour& glider = *racer->glider;
  EXPECT_EQ(glider.transform().parent(), nullptr);
  ASSERT_TRUE(glider.body);
  EXPECT_FALSE(glider.body->isKinematic());
  ASSERT_TRUE(glider.col);
  const Transform& wing = glider.col->transform();
  EXPECT_GT((wing.position() + math::Rotate(wing.rotation(), glider.col->center())).y, kGroundTop);
}

// A run that draws nothing poses the body only where it is read. What the
// game reads of it, the hips (coins fly to them), the glider on its grip and
// the bones falling free, comes out the same to the bit as in a drawn run.
TEST_P(RagdollCrash, ARunThatDrawsNothingReadsTheBodyAsADrawnRunDoes) {
  struct Seen {
    std::vector<Vec3> hips, glider, bones;
    bool posedOnDemand = false;
  };
  auto run = [this](bool drawn) {
    StartFresh();
    SetUp();
    RenderSystem::SetEffectsStepped(drawn);
    Seen seen;
    CharacterBehaviour* racer = LaunchRacer(GetParam());
    CharacterRagdoll& ragdoll = *racer->characterBody;
    auto* animator = ragdoll.GetComponent<Animator>();
    for (int tick = 0; tick < static_cast<int>(2.0f / Time::kTickSeconds); ++tick) {
      Tick();
      if (racer->behaviourState != CharacterState::Die) seen.posedOnDemand |= animator->poseOnDemand();
      seen.hips.push_back(ragdoll.Hips().position());
      seen.glider.push_back(racer->glider->Posed().position());
      if (racer->behaviourState == CharacterState::Die)
        for (auto& rb : ragdoll.bodys) seen.bones.push_back(rb->transform().position());
    }
    RenderSystem::SetEffectsStepped(true);
    return seen;
  };
  const Seen drawn = run(true), headless = run(false);
  EXPECT_FALSE(drawn.posedOnDemand);
  EXPECT_TRUE(headless.posedOnDemand);
  ASSERT_FALSE(drawn.bones.empty()) << "the racer should have hit the wall";
  EXPECT_EQ(headless.hips, drawn.hips);
  EXPECT_EQ(headless.glider, drawn.glider);
  EXPECT_EQ(headless.bones, drawn.bones);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RagdollCrash, ::testing::Values(20.0f, 30.0f, 40.0f),
                         [](const auto& speed) { return std::to_string(static_cast<int>(speed.param)) + "ms"; });

}  // namespace
}  // namespace updraft::game
