// The racer's ragdoll: which bones it collects, how it switches them, and the
// hips the camera follows.
#include <gtest/gtest.h>

#include "RaceTestKit.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/characters/CharacterRagdoll.h"

namespace updraft::game {
namespace {

class RagdollTest : public testing_kit::RaceTest {
 protected:
  // A body root with bones named as given; every bone gets a body and a box.
  CharacterRagdoll* MakeBody(GameObject& parent, std::initializer_list<const char*> bones,
                             std::vector<std::string> exceptions = {}, bool startAnimated = false) {
    GameObject* root = scene->CreateObject("Body");
    root->SetActive(false);
    root->transform().SetParent(&parent.transform(), false);
    Transform* previous = &root->transform();
    for (const char* name : bones) {
      GameObject* bone = scene->CreateObject(name);
      bone->transform().SetParent(previous, false);
      bone->AddComponent<Rigidbody>();
      bone->AddComponent<BoxCollider>();
      previous = &bone->transform();
    }
    auto* ragdoll = root->AddComponent<CharacterRagdoll>();
    ragdoll->boneExceptions = std::move(exceptions);
    ragdoll->startAnimated = startAnimated;
    root->SetActive(true);
    return ragdoll;
  }
};

TEST_F(RagdollTest, CollectsBonesDepthFirstAndLeavesExceptionsKinematic) {
  GameObject* racer = scene->CreateObject("Racer");
  CharacterRagdoll* ragdoll = MakeBody(*racer, {"Hips", "Spine", "Head_Cloth", "Arm"}, {"Cloth"});
  ASSERT_EQ(ragdoll->bodys.size(), 3u);
  EXPECT_EQ(ragdoll->bodys[0]->gameObject().name, "Hips");
  EXPECT_EQ(ragdoll->bodys[1]->gameObject().name, "Spine");
  EXPECT_EQ(ragdoll->bodys[2]->gameObject().name, "Arm");
  // Free right after creation.
  EXPECT_FALSE(ragdoll->bodys[0]->isKinematic());

  ragdoll->SetRagdoll(false);
  for (auto& rb : ragdoll->bodys) {
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(rb->gameObject().GetComponent<Collider>()->enabled());
  }
  ragdoll->SetRagdoll(true);  // a crash
  for (auto& rb : ragdoll->bodys) {
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_TRUE(rb->gameObject().GetComponent<Collider>()->enabled());
  }
  auto* cloth = scene->Find("Head_Cloth");
  ASSERT_NE(cloth, nullptr);
  EXPECT_TRUE(cloth->GetComponent<Rigidbody>()->isKinematic());
}

// A body told before it wakes that its racer is initialised at once wakes
// animated: its bones never enter the physics world. Otherwise it wakes free,
// every bone in the world.
TEST_F(RagdollTest, ABodyToldItStartsAnimatedWakesWithItsBonesOutOfTheWorld) {
  for (const bool startAnimated : {false, true}) {
    SCOPED_TRACE(startAnimated);
    GameObject* racer = scene->CreateObject("Racer");
    PhysicsWorld& world = scene->GetOrAddSystem<PhysicsWorld>();
    const size_t bodies = world.bodyCount(), colliders = world.colliderCount();
    CharacterRagdoll* ragdoll = MakeBody(*racer, {"Hips", "Spine", "Arm"}, {}, startAnimated);
    ASSERT_EQ(ragdoll->bodys.size(), 3u);
    EXPECT_EQ(ragdoll->IsRagdoll(), !startAnimated);
    EXPECT_EQ(world.bodyCount(), bodies + (startAnimated ? 0u : 3u));
    EXPECT_EQ(world.colliderCount(), colliders + (startAnimated ? 0u : 3u));
    for (auto& rb : ragdoll->bodys) {
      EXPECT_EQ(rb->isKinematic(), startAnimated);
      EXPECT_EQ(rb->inWorld(), !startAnimated);
    }
    ragdoll->SetRagdoll(true);  // a crash frees it either way
    EXPECT_EQ(world.bodyCount(), bodies + 3u);
    for (auto& rb : ragdoll->bodys) EXPECT_FALSE(rb->isKinematic());
    scene->Destroy(racer);
    scene->Tick(Time::kTickSeconds, false);
  }
}

TEST_F(RagdollTest, ABodyWithoutBonesIsFollowedAtTheRacer) {
  CharacterBehaviour* racer = MakeRacer();
  CharacterRagdoll* ragdoll = MakeBody(racer->gameObject(), {});
  EXPECT_TRUE(ragdoll->bodys.empty());
  ragdoll->SetRagdoll(true);
  ragdoll->SetRagdoll(false);
  EXPECT_EQ(ragdoll->bodyHips.get(), &racer->transform());
}

}  // namespace
}  // namespace updraft::game
