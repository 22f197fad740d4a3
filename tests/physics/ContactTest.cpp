// Collision and trigger calls: when they fire, on whom, in what order, and
// what a handler may do in the middle of them.
#include "PhysicsTestKit.h"

namespace updraft::test {
namespace {

class Contacts : public PhysicsTest {};

struct LandingCase {
  const char* name;
  ColliderShape shape;
  float restHeight;  // of the body's origin on a ground whose top is y = 0
};

class Landing : public PhysicsTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(Landing, FallingBodyLandsOnceOnBothSidesThenRests) {
  const LandingCase& c = GetParam();
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Record(ground);
  GameObject* ball = Object("ball", Vec3(0, 3, 0));
  switch (c.shape) {
    case ColliderShape::Sphere: ball->AddComponent<SphereCollider>()->SetRadius(0.5f); break;
    case ColliderShape::Box: ball->AddComponent<BoxCollider>(); break;
    default: ball->AddComponent<CapsuleCollider>()->SetDirection(1); break;
  }
  Body(ball);
  Recorder* rec = Record(ball);

  Tick(120);
  EXPECT_EQ(Calls(), (Strings{"ground:collision:ball", "ball:collision:ground"}));
  EXPECT_NEAR(ball->transform().position().y, c.restHeight, 0.05f);
  ASSERT_EQ(rec->collisions.size(), 1u);
  const Collision& hit = rec->collisions[0];
  EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.thisCollider, ball->GetComponent<Collider>());
  EXPECT_GT(hit.relativeVelocity.y, 3.0f);  // the ground comes up at the falling ball
  ASSERT_GT(hit.contactCount(), 0);
  EXPECT_GT(hit.contacts[0].normal.y, 0.9f);  // pushes the ball up
  EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.1f);

  // Resting on the box: nothing more.
  Tick(240);
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_NEAR(ball->transform().position().y, c.restHeight, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Landing,
                         ::testing::Values(LandingCase{"sphere", ColliderShape::Sphere, 0.5f},
                                           LandingCase{"box", ColliderShape::Box, 0.5f},
                                           LandingCase{"capsule", ColliderShape::Capsule, 1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Contacts, KinematicBodyMovedIntoTriggerFiresOnceOnBothSidesAndAgainAfterLeaving) {
  GameObject* coin = Sphere("coin", Vec3(5, 0, 0), 0.5f, true);
  Record(coin);
  GameObject* racer = Box("racer", Vec3(0, 0, 0), Vec3(1));
  Body(racer, true);
  Record(racer);

  auto moveTo = [&](float x) {
    racer->transform().SetPosition(Vec3(x, 0, 0));
    Tick();
  };
  for (float x = 0.0f; x <= 5.0f; x += 0.25f) moveTo(x);
  EXPECT_EQ(Calls(), (Strings{"coin:trigger:racer", "racer:trigger:coin"}));
  for (int i = 0; i < 30; ++i) moveTo(5.0f);  // staying inside
  EXPECT_EQ(Calls().size(), 2u);
  moveTo(9.0f);  // out
  moveTo(5.0f);  // and back in
  EXPECT_EQ(Calls(), (Strings{"coin:trigger:racer", "racer:trigger:coin", "coin:trigger:racer", "racer:trigger:coin"}));
}

// A body that carries only a trigger (no solid collider) can pair with
// nothing itself, and its moves skip the search for pairs; its trigger still
// fires, and once a solid collider joins it, it pairs and is hit by rays again.
TEST_F(Contacts, BodyWithOnlyATriggerFiresItAndPairsOnceASolidColliderJoins) {
  GameObject* coin = Sphere("coin", Vec3(10, 0, 0), 0.5f, true);
  Record(coin);
  GameObject* gate = Box("gate", Vec3(40, 0, 0), Vec3(1, 4, 4), true);
  Record(gate);
  GameObject* glider = Object("glider");
  Body(glider, true);
  GameObject* net = Sphere("net", Vec3(0.0f), 0.3f, true, &glider->transform());
  Record(net);

  // A metre a tick: the body's (empty) box jumps clear of itself every tick.
  auto flyTo = [&](float x) {
    glider->transform().SetPosition(Vec3(x, 0, 0));
    Tick();
  };
  for (float x = 0.0f; x <= 20.0f; x += 1.0f) flyTo(x);
  EXPECT_EQ(Calls(), (Strings{"coin:trigger:net", "net:trigger:coin"}));
  const auto solidOnly = QueryTriggerInteraction::Ignore;
  EXPECT_FALSE(Physics::Raycast(Vec3(20, 5, 0), Vec3(0, -1, 0), 10.0f, kDefaultRaycastLayers, solidOnly));

  auto* hull = glider->AddComponent<BoxCollider>();
  hull->SetSize(Vec3(1.0f));
  Calls().clear();
  for (float x = 21.0f; x <= 40.0f; x += 1.0f) flyTo(x);
  // The hull reaches the gate a tick before the net does.
  EXPECT_EQ(Calls(), (Strings{"gate:trigger:glider", "gate:trigger:net", "net:trigger:gate"}));
  auto hit = Physics::Raycast(Vec3(40, 5, 0), Vec3(0, -1, 0), 10.0f, kDefaultRaycastLayers, solidOnly);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, hull);
}

// A ball crossing a thin wall within one step: continuous detection stops
// it at the wall (and the wall is told), discrete detection lets it through.
struct FastCase {
  const char* name;
  CollisionDetectionMode mode;
  bool stopped;
};

class FastBall : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastBall, CrossesAThinWallInOneStepOnlyWhenDiscrete) {
  const FastCase& c = GetParam();
  GameObject* wall = Box("wall", Vec3(0, 0, 5), Vec3(10, 10, 0.2f));
  Record(wall);
  GameObject* ball = Sphere("ball", Vec3(0, 0, 0), 0.25f);
  Rigidbody* rb = Body(ball);
  rb->SetUseGravity(false);
  rb->SetCollisionDetectionMode(c.mode);
  rb->SetVelocity(Vec3(0, 0, 240));  // 4 m a step
  Tick(4);
  if (c.stopped) {
    EXPECT_EQ(Calls(), (Strings{"wall:collision:ball"}));
    EXPECT_LT(ball->transform().position().z, 5.0f);
  } else {
    EXPECT_TRUE(Calls().empty());
    EXPECT_GT(ball->transform().position().z, 10.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FastBall,
                         ::testing::Values(FastCase{"Continuous", CollisionDetectionMode::Continuous, true},
                                           FastCase{"Discrete", CollisionDetectionMode::Discrete, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct LayerCase {
  const char* name;
  const char* bodyLayer;
  const char* groundLayer;
  bool touches;
};

class LayerMatrix : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

// The project settings say racers ("Player") pass through one another.
TEST_P(LayerMatrix, MaskedOutLayersFireNothingAndPassThrough) {
  const LayerCase& c = GetParam();
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  ground->layer = Layers::NameToLayer(c.groundLayer);
  Record(ground);
  GameObject* trigger = Box("gate", Vec3(0, 2, 0), Vec3(2, 0.5f, 2), true);
  trigger->layer = ground->layer;
  Record(trigger);
  GameObject* ball = Sphere("ball", Vec3(0, 4, 0), 0.5f);
  ball->layer = Layers::NameToLayer(c.bodyLayer);
  Body(ball);
  Record(ball);

  Tick(120);
  if (c.touches) {
    EXPECT_EQ(Calls(), (Strings{"gate:trigger:ball", "ball:trigger:gate", "ground:collision:ball",
                                "ball:collision:ground"}));
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  } else {
    EXPECT_TRUE(Calls().empty());
    EXPECT_LT(ball->transform().position().y, -2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(ProjectSettings, LayerMatrix,
                         ::testing::Values(LayerCase{"PlayerOnGround", "Player", "Ground", true},
                                           LayerCase{"PlayerOnPlayer", "Player", "Player", false},
                                           LayerCase{"DefaultOnPlayer", "Default", "Player", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Contacts, IgnoredLayerPairSetAtRunTimeFiresNothing) {
  Physics::IgnoreLayerCollision(Layers::NameToLayer("Obstacle"), Layers::NameToLayer("Collectable"));
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  ground->layer = Layers::NameToLayer("Collectable");
  GameObject* ball = Sphere("ball", Vec3(0, 2, 0), 0.5f);
  ball->layer = Layers::NameToLayer("Obstacle");
  Body(ball);
  Record(ball);
  Tick(90);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(ball->layer, ground->layer));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(ground->layer, ball->layer));
}

struct TunnelCase {
  float speed;
  float radius;
};

class Tunnelling : public PhysicsTest, public ::testing::WithParamInterface<TunnelCase> {};

TEST_P(Tunnelling, FastVelocityDrivenBodyStopsAtAThinBox) {
  const TunnelCase& c = GetParam();
  GameObject* wall = Box("wall", Vec3(20, 0, 0), Vec3(0.5f, 4, 4));
  Record(wall);
  GameObject* racer = Sphere("racer", Vec3(0, 0, 0), c.radius);
  Driven(racer, Vec3(c.speed, 0, 0));
  Record(racer);

  Tick(120);
  EXPECT_EQ(Calls(), (Strings{"wall:collision:racer", "racer:collision:wall"}));
  EXPECT_LT(racer->transform().position().x, 20.0f - 0.25f);
  EXPECT_GT(racer->transform().position().x, 20.0f - 0.25f - c.radius - 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Tunnelling,
                         ::testing::Values(TunnelCase{30.0f, 0.25f}, TunnelCase{60.0f, 0.25f},
                                           TunnelCase{60.0f, 0.1f}, TunnelCase{150.0f, 0.25f}));

TEST_F(Contacts, VelocityDrivenBodyMovesExactlyAtItsVelocity) {
  GameObject* racer = Sphere("racer", Vec3(1, 2, 3), 0.5f);
  Rigidbody* rb = Driven(racer, Vec3(12, -3, 0.5f));
  // The step of a tick comes before its Update, so the velocity written in
  // one tick's Update moves the body in the next tick's step.
  for (int k = 1; k <= 60; ++k) {
    Tick();
    Vec3 expected = Vec3(1, 2, 3) + Vec3(12, -3, 0.5f) * (static_cast<float>(k - 1) / 60.0f);
    ASSERT_NEAR(racer->transform().position().x, expected.x, 1e-3f) << "tick " << k;
    ASSERT_NEAR(racer->transform().position().y, expected.y, 1e-3f) << "tick " << k;
    ASSERT_NEAR(racer->transform().position().z, expected.z, 1e-3f) << "tick " << k;
  }
  EXPECT_EQ(racer->transform().rotation(), Quat(1, 0, 0, 0));
  EXPECT_NEAR(rb->velocity().x, 12.0f, 1e-5f);
}

TEST_F(Contacts, ColliderSwitchedOffMidContactFiresNothingAndFiresAgainWhenBack) {
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject* zone = Box("zone", Vec3(0, 0.5f, 0), Vec3(4, 2, 4), true);
  Record(zone);
  GameObject* ball = Sphere("ball", Vec3(0, 0.5f, 0), 0.5f);
  Body(ball);
  Record(ball);
  Tick(30);
  ASSERT_EQ(Calls(), (Strings{"ball:collision:ground", "zone:trigger:ball", "ball:trigger:zone"}));
  Calls().clear();

  zone->GetComponent<BoxCollider>()->SetEnabled(false);
  Tick(30);
  EXPECT_TRUE(Calls().empty());
  zone->GetComponent<BoxCollider>()->SetEnabled(true);
  Tick();
  EXPECT_EQ(Calls(), (Strings{"zone:trigger:ball", "ball:trigger:zone"}));

  // The floor switched off under a resting ball: it falls, and nothing fires.
  Calls().clear();
  ground->GetComponent<BoxCollider>()->SetEnabled(false);
  Tick(60);
  EXPECT_TRUE(Calls().empty());
  EXPECT_LT(ball->transform().position().y, -1.0f);
}

TEST_F(Contacts, InactiveAndDisabledReceiversGetNoCalls) {
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Recorder* groundRec = Record(ground);
  groundRec->SetEnabled(false);
  GameObject* ball = Sphere("ball", Vec3(0, 2, 0), 0.5f);
  Body(ball);
  Record(ball);
  GameObject* ghost = Sphere("ghost", Vec3(3, 2, 0), 0.5f);
  Body(ghost);
  Record(ghost);
  ghost->SetActive(false);
  Tick(90);
  EXPECT_EQ(Calls(), (Strings{"ball:collision:ground"}));
  EXPECT_NEAR(ghost->transform().position().y, 2.0f, 1e-5f);
}

// Two racers reach one coin in the same step; the coin is collected by the
// first and switches itself off: the second pair of that step is dropped.
TEST_F(Contacts, HandlerSwitchingAColliderOffDropsTheRestOfItsPairs) {
  GameObject* coin = Sphere("coin", Vec3(0, 0, 0), 0.5f, true);
  Record(coin)->onTrigger = [](Recorder& self, Collider&) { self.GetComponent<SphereCollider>()->SetEnabled(false); };
  GameObject* a = Box("a", Vec3(-3, 0, 0), Vec3(1));
  Body(a, true);
  Record(a);
  GameObject* b = Box("b", Vec3(3, 0, 0), Vec3(1));
  Body(b, true);
  Record(b);
  Tick();
  a->transform().SetPosition(Vec3(-0.5f, 0, 0));
  b->transform().SetPosition(Vec3(0.5f, 0, 0));
  Tick(3);
  EXPECT_EQ(Calls(), (Strings{"coin:trigger:a"}));
}

TEST_F(Contacts, ObjectDestroyedInItsOwnCallbackIsCalledNoMore) {
  GameObject* ground = Box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Record(ground);
  GameObject* wall = Box("wall", Vec3(0.9f, 0.5f, 0), Vec3(0.2f, 1, 4));
  Record(wall);
  GameObject* ball = Sphere("ball", Vec3(0.3f, 0.5f, 0), 0.5f);
  Body(ball);
  Record(ball)->onCollision = [this](Recorder& self, const Collision&) { scene->Destroy(&self.gameObject()); };
  Tick();
  // The ball touches both at once and destroys itself on its first call:
  // its pair with the wall, later in the step, is dropped.
  EXPECT_EQ(Calls(), (Strings{"ground:collision:ball", "ball:collision:ground"}));
  EXPECT_EQ(world->bodyCount(), 0u);
  Tick(10);
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(Contacts, HandlerMakingItsBodyKinematicStopsIt) {
  GameObject* wall = Box("wall", Vec3(10, 0, 0), Vec3(0.5f, 4, 4));
  GameObject* racer = Sphere("racer", Vec3(0, 0, 0), 0.25f);
  Rigidbody* rb = Driven(racer, Vec3(30, 0, 0));
  Record(racer)->onCollision = [](Recorder& self, const Collision&) {
    self.GetComponent<Rigidbody>()->SetKinematic(true);
  };
  Record(wall);
  Tick(60);
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(Calls(), (Strings{"wall:collision:racer", "racer:collision:wall"}));
  float x = racer->transform().position().x;
  Tick(30);
  EXPECT_FLOAT_EQ(racer->transform().position().x, x);
}

TEST_F(Contacts, CallsOfOneStepComeInCreationOrderOfTheColliders) {
  // Three triggers in a row, created out of place order; one kinematic body
  // jumps into all three at once.
  GameObject* t2 = Box("t2", Vec3(2, 0, 0), Vec3(1), true);
  GameObject* t0 = Box("t0", Vec3(0, 0, 0), Vec3(1), true);
  GameObject* t1 = Box("t1", Vec3(1, 0, 0), Vec3(1), true);
  for (GameObject* t : {t0, t1, t2}) Record(t);
  GameObject* bar = Box("bar", Vec3(1, 10, 0), Vec3(3, 0.5f, 0.5f));
  Body(bar, true);
  Record(bar);
  Tick();
  bar->transform().SetPosition(Vec3(1, 0, 0));
  Tick();
  EXPECT_EQ(Calls(), (Strings{"t2:trigger:bar", "bar:trigger:t2", "t0:trigger:bar", "bar:trigger:t0",
                              "t1:trigger:bar", "bar:trigger:t1"}));
}

TEST_F(Contacts, ZeroTimeScaleRunsNoStep) {
  GameObject* ball = Sphere("ball", Vec3(0, 5, 0), 0.5f);
  Body(ball);
  Time::SetTimeScale(0.0f);
  Tick(30);
  EXPECT_EQ(world->stepCount(), 0);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 5.0f);
  Time::SetTimeScale(1.0f);
  Tick();
  EXPECT_EQ(world->stepCount(), 1);
  EXPECT_LT(ball->transform().position().y, 5.0f);
}

}  // namespace
}  // namespace updraft::test
