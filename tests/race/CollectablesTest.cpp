// Coins, boost rings, birds and clouds acting on the racers that fly into
// them.
#include <gtest/gtest.h>

#include "RaceTestKit.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/core/GameplayManager.h"
#include "game/core/TimeManager.h"
#include "game/level/BirdBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CloudBehaviour.h"
#include "game/level/CoinBehaviour.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace updraft::game {
namespace {

class Collectables : public testing_kit::RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    scene->GetOrAddSystem<PhysicsWorld>();
    UseLevelSettings(3);
    scene->CreateObject("Time")->AddComponent<TimeManager>();
    // The list has to exist before push_back below. Putting a new one in place also drops the
    // racers of an earlier test.
    GameplayManager::players.emplace();
    for (int i = 0; i < 3; ++i) {
      CharacterBehaviour* racer = MakeRacer(("Racer " + std::to_string(i)).c_str());
      racer->lineIndex = i;
      // Lanes 4 apart put the racers at different places; a test that wants two of them in one
      // trigger moves them together itself.
      racer->transform().SetPosition({0, 30, 4.0f * i});
      GameplayManager::players->push_back(std::make_shared<PlayerData>(racer));
    }
  }
  CharacterBehaviour& Racer(int i) { return *GameplayManager::GetPlayerData(i)->character; }
  Collider& ColliderOf(int i) { return *Racer(i).bodyCollider; }

  // The look sits on a child of the coin, so a test can read the spin from the mesh's local
  // rotation and the flight from the coin's own position, one without the other.
  CoinBehaviour* MakeCoin(Vec3 at, int value = 1) {
    GameObject* go = scene->CreateObject("Coin");
    go->transform().SetPosition(at);
    auto* trigger = go->AddComponent<SphereCollider>();
    trigger->SetTrigger(true);
    auto* coin = go->AddComponent<CoinBehaviour>();
    coin->value = value;
    GameObject* mesh = scene->CreateObject("Coin Mesh", &go->transform());
    coin->mesh = mesh->AddComponent<MeshRenderer>();
    return coin;
  }
  // A ring gets no collider here, so it is taken only when a test calls its OnTriggerEnter. The
  // white set on the material is the starting colour that the colour test compares with.
  BoostRingBehaviour* MakeRing(Vec3 at) {
    GameObject* go = scene->CreateObject("Ring");
    go->transform().SetPosition(at);
    auto* ring = go->AddComponent<BoostRingBehaviour>();
    auto* mesh = scene->CreateObject("Ring Mesh", &go->transform())->AddComponent<MeshRenderer>();
    auto material = std::make_shared<Material>();
    material->SetColor(BoostRingBehaviour::kColorProperty, Color(1, 1, 1, 1));
    mesh->SetSharedMaterial(material);
    ring->mesh = mesh;
    return ring;
  }
  // The collider and its ObstacleTrigger sit on a child, which lets the trigger be switched off
  // while the obstacle itself stays active. An entry can be given to the child's ObstacleTrigger,
  // which passes it on to the obstacle, or to the obstacle directly. T needs a lineIndex and a
  // trigger field.
  template <class T>
  T* MakeObstacle(int line, Vec3 at) {
    GameObject* go = scene->CreateObject("Obstacle");
    go->transform().SetPosition(at);
    auto* obstacle = go->AddComponent<T>();
    obstacle->lineIndex = line;
    GameObject* trigger = scene->CreateObject("Trigger", &go->transform());
    auto* collider = trigger->AddComponent<SphereCollider>();
    collider->SetTrigger(true);
    trigger->AddComponent<ObstacleTrigger>();
    obstacle->trigger = collider;
    return obstacle;
  }
  // The callback table may not exist yet, so that is tested before the lookup; no table counts as
  // nothing pending.
  static bool Pending(const std::string& key) {
    return TimeManager::timeCallbacks && TimeManager::timeCallbacks->count(key) > 0;
  }
};

TEST_F(Collectables, TwoRacersInOneCoinsTriggerInOneStepOnlyTheFirstCollects) {
  Racer(1).transform().SetPosition({0, 30, 0});  // both racers inside the coin
  for (int i : {0, 1}) Racer(i).SetBehaviourState(CharacterState::Flying);  // colliders on
  // A Ref, because the coin may be destroyed within the tick, and the test below on whether it is
  // still there needs a handle that notices.
  Ref<CoinBehaviour> coin = MakeCoin({0, 30, 0}, 3);
  coin->characterFollowSpeed = 0;  // stays put: this test is about who takes it
  Tick();
  // A coin that is already at its racer pays and is gone within the tick;
  // one still on its way is paid when the race ends.
  if (coin) {
    ASSERT_TRUE(coin->hasCollected);
    ASSERT_TRUE(coin->collectTarget == &Racer(0) || coin->collectTarget == &Racer(1));
    // Handing the coin the Die state pays it at once, so the sums below hold whether or not it had
    // reached its racer.
    coin->CheckCharacterBehaviour(CharacterState::Die);
  }
  // The two checks work together: paying both racers gives 6 and fails here, while a split of 1
  // and 2 passes here and fails the next one.
  EXPECT_EQ(Racer(0).Coins() + Racer(1).Coins(), 3) << "one coin's value, once";
  EXPECT_TRUE(Racer(0).Coins() == 3 || Racer(1).Coins() == 3) << "all of it to the racer that took it";
}

// A coin's spin is only seen: a run that draws nothing leaves the mesh still.
TEST_F(Collectables, ACoinSpinsOnlyWhenItsLookIsStepped) {
  for (bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "look stepped" : "look off");
    RenderSystem::SetEffectsStepped(drawn);
    // At z = 100 the coin is far from the racers at z = 0 to 8, so it stays untouched and only the
    // spin can turn its mesh.
    CoinBehaviour* coin = MakeCoin({0, 5, 100});
    const Quat before = coin->mesh->transform().localRotation();
    Tick(10);
    // Comparing with drawn checks both directions: the rotation must change in the first pass and
    // must not in the second.
    EXPECT_EQ(coin->mesh->transform().localRotation() != before, drawn);
  }
  // The switch is shared by the whole process, so it is put back for the tests that follow.
  RenderSystem::SetEffectsStepped(true);
}

// The same racer is refused as "Untagged" and accepted as "Player", so the tag alone decides. The
// last call also shows that refused entries do not use the coin up.
TEST_F(Collectables, OnlyTaggedRacersCollect) {
  CoinBehaviour* coin = MakeCoin({5, 30, 0});
  GameObject* stone = scene->CreateObject("Stone");
  auto* stoneCollider = stone->AddComponent<SphereCollider>();
  coin->OnTriggerEnter(*stoneCollider);
  Racer(0).gameObject().tag = "Untagged";
  coin->OnTriggerEnter(ColliderOf(0));
  EXPECT_FALSE(coin->hasCollected);
  Racer(0).gameObject().tag = "Player";
  coin->OnTriggerEnter(ColliderOf(0));
  EXPECT_TRUE(coin->hasCollected);
}

TEST_F(Collectables, ACoinFliesToTheHipsAndIsCreditedOnArrival) {
  GameObject* hips = scene->CreateObject("Hips", &Racer(0).transform());
  // With the racer at (0, 30, 0) the hips are at (0, 31, 0). A coin at (6, 33, 0) is then (6, 2,
  // 0) from the hips but (6, 3, 0) from the racer, which tells the two origins apart.
  hips->transform().SetLocalPosition({0, 1, 0});
  auto* body = Racer(0).gameObject().AddComponent<CharacterRagdoll>();
  body->bodyHips = &hips->transform();
  Racer(0).characterBody = body;
  struct Case {
    float followSpeed;
    int framesAtMost;
  } cases[] = {{5, 60}, {60, 1}, {1000, 1}};  // speed x dt of 1 or more jumps in one frame
  for (const auto& c : cases) {
    SCOPED_TRACE(c.followSpeed);
    const int before = Racer(0).Coins();
    CoinBehaviour* coin = MakeCoin({6, 33, 0}, 2);
    coin->characterFollowSpeed = c.followSpeed;
    coin->OnTriggerEnter(ColliderOf(0));
    EXPECT_EQ(coin->characterOffset, Vec3(6, 2, 0)) << "measured from the hips, not the racer";
    float lastDistance = 1e9f;
    int frames = 0;
    // The cap of 200 frames turns a coin that never arrives into a failed check instead of an
    // endless loop.
    while (Racer(0).Coins() == before && frames < 200) {
      Tick();
      ++frames;
      // Leave before the coin is read: once it has paid it may already be destroyed, and coin is a
      // plain pointer.
      if (Racer(0).Coins() != before) break;
      const float d = glm::length(coin->transform().position() - hips->transform().position());
      EXPECT_LT(d, lastDistance) << "closes in every frame";
      lastDistance = d;
    }
    EXPECT_EQ(Racer(0).Coins(), before + 2);
    EXPECT_LE(frames, c.framesAtMost);
    Tick();
  }
  EXPECT_TRUE(scene->FindObjectsOfType<CoinBehaviour>().empty()) << "credited coins are gone";
}

// In a run that draws nothing an untouched coin is passed by each frame, and
// one touched is updated again from that frame on: it flies in and is paid
// on the same frames as in a drawn run.
TEST_F(Collectables, AnUntouchedCoinIsPassedByUnseenAndFliesInAsSeenOnceTouched) {
  GameObject* hips = scene->CreateObject("Hips", &Racer(0).transform());
  hips->transform().SetLocalPosition({0, 1, 0});
  auto* body = Racer(0).gameObject().AddComponent<CharacterRagdoll>();
  body->bodyHips = &hips->transform();
  Racer(0).characterBody = body;
  std::vector<Vec3> path[2];
  int paidAt[2] = {-1, -1};
  for (int run = 0; run < 2; ++run) {
    const bool drawn = run == 0;
    SCOPED_TRACE(drawn ? "drawn" : "unseen");
    RenderSystem::SetEffectsStepped(drawn);
    // Both runs must start alike: the count returns to 0 so that 2 marks this run's payment, and
    // the racer goes back to where it stood before the last run moved it.
    Racer(0).coinsCount = 0;
    Racer(0).transform().SetPosition({0, 30, 0});
    Ref<CoinBehaviour> coin = MakeCoin({7, 33, 0}, 2);
    Tick(3);
    // A waiting coin updates only in the drawn run; the touch below must switch updating on in the
    // unseen one.
    EXPECT_EQ(coin->updates(), drawn) << "waiting";
    coin->OnTriggerEnter(ColliderOf(0));
    EXPECT_TRUE(coin->updates()) << "touched";
    for (int frame = 0; frame < 120 && paidAt[run] < 0; ++frame) {
      // The racer moves 0.2 along x before each tick, so the coin chases a moving target and a
      // frame missed at the start would show in its path.
      Racer(0).transform().SetPosition(Racer(0).transform().position() + Vec3(0.2f, 0, 0));
      Tick();
      // The payment is looked at first, since a paid coin may no longer have a position to record.
      if (Racer(0).Coins() == 2) paidAt[run] = frame;
      else path[run].push_back(coin->transform().position());
    }
    Tick();
  }
  RenderSystem::SetEffectsStepped(true);
  // Frames count from 0, so this asks for at least five ticks of flight. It also rules out two
  // runs that never paid, whose -1 values would match.
  EXPECT_GT(paidAt[0], 3);
  EXPECT_EQ(paidAt[1], paidAt[0]);
  EXPECT_EQ(path[1], path[0]);
}

// The credit is checked right after SetBehaviourState with no tick between, so the coin has to
// react to the state change itself, not in its next update.
TEST_F(Collectables, ACoinInFlightIsCreditedWhenItsRacerCrashesOrFinishes) {
  struct Case {
    CharacterState state;
    bool credited;
  } cases[] = {{CharacterState::Die, true},
               {CharacterState::Celebration, true},
               {CharacterState::Landing, false},
               {CharacterState::Flying, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    Racer(0).coinsCount = 0;
    CoinBehaviour* coin = MakeCoin({40, 30, 0}, 4);
    coin->OnTriggerEnter(ColliderOf(0));
    Racer(0).SetBehaviourState(c.state);
    EXPECT_EQ(Racer(0).Coins(), c.credited ? 4 : 0);
    // After Landing or Flying this is the first payment; after Die or Celebration it must add
    // nothing, leaving 4 and not 8.
    Racer(0).SetBehaviourState(CharacterState::Die);  // credited once, however it ends
    EXPECT_EQ(Racer(0).Coins(), 4);
    Tick();
  }
}

TEST_F(Collectables, ACoinWhoseRacerIsGoneStaysAndSpins) {
  CoinBehaviour* coin = MakeCoin({40, 30, 0});
  coin->OnTriggerEnter(ColliderOf(2));
  scene->Destroy(&Racer(2).gameObject());
  // One tick passes after the Destroy, so the position and rotation sampled next belong to a coin
  // that has already lost its racer.
  Tick();
  const Vec3 where = coin->transform().position();
  const Quat turn = coin->mesh->transform().localRotation();
  Tick(3);
  EXPECT_EQ(coin->transform().position(), where);
  EXPECT_NE(coin->mesh->transform().localRotation(), turn);
}

TEST_F(Collectables, RingsStartOrRestartTheBoostOfTheFirstRacerThrough) {
  Racer(0).settings.boostActiveTime = 2.0f;
  BoostRingBehaviour* first = MakeRing({20, 30, 0});
  first->OnTriggerEnter(ColliderOf(0));
  EXPECT_TRUE(Racer(0).hasBoosting);
  // Exact equality works here because no tick has run since the ring was entered, so the timer has
  // not begun to fall.
  EXPECT_EQ(Racer(0).boostTimer, 2.0f);
  Racer(0).boostTimer = 0.5f;  // most of the boost used up
  BoostRingBehaviour* second = MakeRing({60, 30, 0});
  second->OnTriggerEnter(ColliderOf(0));
  // The time is set, not added: 0.5 left plus a ring of 2.0 gives 2.0, not 2.5.
  EXPECT_EQ(Racer(0).boostTimer, 2.0f) << "a ring while boosting restarts the full time";

  second->OnTriggerEnter(ColliderOf(1));
  EXPECT_FALSE(Racer(1).hasBoosting) << "a ring already taken gives nothing";
  Tick();
  EXPECT_FALSE(second->gameObject().IsDestroyed()) << "a ring stays";
}

TEST_F(Collectables, RingColoursAreTheirOwnAndShowWhenTaken) {
  BoostRingBehaviour* a = MakeRing({20, 30, 0});
  BoostRingBehaviour* b = MakeRing({40, 30, 0});
  // With one material behind both meshes, a colour written into the shared material by one ring
  // would show on the other.
  b->mesh->SetSharedMaterial(a->mesh->materials[0].shared());  // one material for both
  a->SetColor(Color(1, 0, 0, 1));
  EXPECT_EQ(a->GetColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(b->GetColor(), Color(1, 1, 1, 1)) << "the shared material is untouched";
  a->SetShadow(false);
  EXPECT_FALSE(a->mesh->castShadows);

  a->takenColor = Color(1, 1, 1, 1);
  a->takenBlend = 0.5f;
  a->OnTriggerEnter(ColliderOf(0));
  // Halfway from the line colour (1, 0, 0) to the taken colour (1, 1, 1): green and blue rise from
  // 0 to 0.5 and red stays at 1.
  EXPECT_EQ(a->GetColor(), Color(1, 0.5f, 0.5f, 1));
  // Switching the object off and on is what resets a ring: it clears hasCollected and brings back
  // the colour given to SetColor.
  a->gameObject().SetActive(false);
  a->gameObject().SetActive(true);
  EXPECT_EQ(a->GetColor(), Color(1, 0, 0, 1)) << "enabled again: waiting, in its line colour";
  EXPECT_FALSE(a->hasCollected);
}

TEST_F(Collectables, ACloudActsOnlyOnTheRacerOfItsLine) {
  LevelManager::settings.obstacleSettings.cloudEffeectTime = 3.0f;
  CloudBehaviour* cloud = MakeObstacle<CloudBehaviour>(2, {30, 30, 8});
  cloud->trigger->gameObject().GetComponent<ObstacleTrigger>()->OnTriggerEnter(ColliderOf(0));
  EXPECT_FALSE(Racer(0).inverseFlying);
  EXPECT_TRUE(cloud->searchingTarget) << "still waiting for its own racer";
  EXPECT_FALSE(Pending(CloudBehaviour::InverseControllerKey(2)));

  cloud->trigger->gameObject().GetComponent<ObstacleTrigger>()->OnTriggerEnter(ColliderOf(2));
  EXPECT_TRUE(Racer(2).inverseFlying);
  // The key is spelled out here instead of being built by InverseControllerKey, so a change in its
  // text shows up.
  EXPECT_TRUE(Pending("Character Inverse Controller 2"));
  EXPECT_FALSE(cloud->trigger->gameObject().activeSelf()) << "its trigger is off";
  EXPECT_FALSE(cloud->gameObject().IsDestroyed()) << "a cloud stays";
}

// The second cloud, entered at 1 s, must replace the end set by the first: the effect is still on
// at 3.9 s, when the first would have ended at 3 s, and is off at 4.1 s.
TEST_F(Collectables, TwoCloudsASecondApartEndThreeSecondsAfterTheSecond) {
  LevelManager::settings.obstacleSettings.cloudEffeectTime = 3.0f;
  CloudBehaviour* first = MakeObstacle<CloudBehaviour>(1, {30, 30, 4});
  CloudBehaviour* second = MakeObstacle<CloudBehaviour>(1, {50, 30, 4});
  const float t0 = Time::time();
  first->OnTriggerEnter(ColliderOf(1));
  TickFor(1.0f);
  second->OnTriggerEnter(ColliderOf(1));
  TickFor(2.9f);
  EXPECT_TRUE(Racer(1).inverseFlying) << "past the first cloud's 3 s";
  TickFor(0.2f);
  EXPECT_FALSE(Racer(1).inverseFlying);
  EXPECT_NEAR(Time::time() - t0, 4.1f, 0.05f);
}

TEST_F(Collectables, ABirdChasesItsRacerAndOnlyTheUsersStrikeDirtiesTheScreen) {
  LevelManager::settings.obstacleSettings.birdEffectTime = 2.5f;
  struct Case {
    int line;
    bool dirty;
  } cases[] = {{1, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Drops callbacks left by the case before, so a pending screen-dirt callback at the end can
    // only come from this bird.
    TimeManager::Clean();
    const Vec3 racer = Racer(c.line).transform().position();
    auto* bird = MakeObstacle<BirdBehaviour>(c.line, racer + Vec3(8, 2, 0));
    bird->idleBird = scene->CreateObject("Idle", &bird->transform());
    bird->followBird = scene->CreateObject("Follow", &bird->transform());
    bird->speed = 4;
    // The bird was enabled before idleBird and followBird were assigned; going off and on again
    // enables it with both in place, showing the idle one.
    bird->gameObject().SetActive(false);
    bird->gameObject().SetActive(true);
    EXPECT_TRUE(bird->idleBird->activeSelf());
    EXPECT_FALSE(bird->followBird->activeSelf());

    bird->OnTriggerEnter(ColliderOf(c.line == 0 ? 1 : 0));
    EXPECT_FALSE(bird->target) << "another line's racer passes through";
    bird->OnTriggerEnter(ColliderOf(c.line));
    ASSERT_EQ(bird->target.get(), &Racer(c.line));
    EXPECT_FALSE(bird->idleBird->activeSelf());
    EXPECT_TRUE(bird->followBird->activeSelf());
    EXPECT_FALSE(bird->trigger->gameObject().activeSelf());

    Tick();
    const Vec3 toRacer = Racer(c.line).transform().position() - bird->transform().position();
    // The bird starts about 8.25 away, the length of (8, 2, 0), and one tick must already bring it
    // closer.
    EXPECT_LT(glm::length(toRacer), glm::length(Vec3(8, 2, 0)));
    EXPECT_NEAR(glm::dot(bird->transform().rotation() * Vec3(0, 0, 1), glm::normalize(toRacer)), 1.0f, 1e-3f)
        << "faces its racer";
    // The Ref turns false when the bird is destroyed, which is how the loop notices the strike;
    // 600 ticks is the limit.
    Ref<BirdBehaviour> alive = bird;
    int frames = 0;
    while (alive && frames++ < 600) Tick();
    EXPECT_FALSE(alive) << "it struck and went";
    EXPECT_EQ(Pending(CameraDirt::kCallbackKey), c.dirty);
    Tick();
  }
}

}  // namespace
}  // namespace updraft::game
