// The end of a flight: the drift onto the landing lane, the touchdown, the
// region read from the strip, and the contacts that crash a racer.
#include <cmath>
#include <string>
#include <vector>

#include "LandingKit.h"
#include "engine/core/ComponentRegistry.h"

namespace updraft::game {
namespace {

using testing_kit::LandingTest;

// Spawned effects write their names here as they wake, in spawn order.
std::vector<std::string> g_spawned;

class SpawnProbe : public Component {
  UPDRAFT_COMPONENT(SpawnProbe)

 public:
  void Awake() override { g_spawned.push_back(gameObject().name); }
};

class Landing : public LandingTest {
 protected:
  void SetUp() override {
    LandingTest::SetUp();
    ComponentRegistry::Register<SpawnProbe>();
    g_spawned.clear();
  }
};

TEST_F(Landing, LaneDriftBanksIntoTheTurnAndLevelsAtBothEnds) {
  // The approach begins at x = 0 on z = 0; the strip's entry is at x = 100,
  // so progress is x / 100.
  struct Case {
    int lane;  // -5, 0, 5 across
    float progress;
    float bank;
  } cases[] = {
      {2, 0.0f, 0.0f},   {2, 0.25f, 0.75f * std::sin(0.25f * 3.14159265f)},
      {2, 0.5f, 0.5f},   {0, 0.5f, -0.5f},
      {2, 0.354f, 0.579f}, {0, 0.354f, -0.579f},
      {2, 0.999f, 0.0f}, {1, 0.5f, 0.0f},  // lane 1 lies on the racer's own line
  };
  MakeStrip();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lane " << c.lane << " progress " << c.progress);
    CharacterBehaviour* r = MakeLander({0, 20, 0});
    r->landingLineIndex = c.lane;
    StartStillApproach(*r);
    r->transform().SetPosition({100.0f * c.progress, 20, 0});
    Tick();
    EXPECT_NEAR(r->behaviourDirection.z, c.bank, 2e-3f);
    EXPECT_EQ(r->behaviourState, CharacterState::Landing);
    const float z = r->transform().position().z;
    if (c.lane == 1 || c.progress == 0.0f) {
      EXPECT_EQ(z, 0.0f) << "no drift";
    } else {
      EXPECT_GT(z * static_cast<float>(c.lane - 1), 0.0f) << "drifts towards its lane";
    }
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Landing, AFullApproachArrivesOnTheLaneAndRollsAHalfFactorOfRollAtHalfWay) {
  MakeStrip();
  CharacterBehaviour* r = MakeLander({40, 20, 0});
  r->landingLineIndex = 0;  // z = -5
  StartStillApproach(*r);
  r->transform().SetPosition({70, 20, 0});  // progress 0.5
  Tick(2);
  EXPECT_NEAR(r->behaviourDirection.z, -0.5f, 1e-4f);
  // The roll the rotation heads for: a factor of 0.5 is 22.5 degrees.
  Tick(120);
  const float roll = math::DeltaAngle(0.0f, r->transform().eulerAngles().z);
  EXPECT_NEAR(std::fabs(roll), 22.5f, 0.5f);
  r->transform().SetPosition({99.99f, 20, 0});
  Tick();
  EXPECT_NEAR(r->transform().position().z, -5.0f, 0.01f);
}

TEST_F(Landing, TouchdownGradeByNosePitch) {
  struct Case {
    float noseUp;  // degrees, negative with the nose down
    CharacterState end;
  } cases[] = {
      {-70.0f, CharacterState::Celebration}, {-20.0f, CharacterState::Celebration},
      {0.0f, CharacterState::Celebration},   {24.5f, CharacterState::Celebration},
      {25.5f, CharacterState::Die},          {40.0f, CharacterState::Die},
  };
  MakeStrip();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nose up " << c.noseUp);
    // Over the Perfect region, high enough for no part of the racer to touch
    // it at any pitch, and low enough for this racer's landing height.
    CharacterBehaviour* r = MakeLander({170, 2.5f, 0});
    r->settings.landingFloorDistance = 2.0f;
    StartStillApproach(*r);
    r->transform().SetRotation(math::Euler(-c.noseUp, 90.0f, 0.0f));
    Tick();
    EXPECT_EQ(r->behaviourState, c.end);
    if (c.end == CharacterState::Celebration) {
      EXPECT_EQ(r->GetLandingRegion(), AirstripRegionType::Perfect);
    }
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Landing, OverTheStripTooHighFloatsOnAndPastItsEndsCrashes) {
  struct Case {
    float x, y;
    CharacterState after;
  } cases[] = {
      {150, 5.0f, CharacterState::Landing},      // inside, too high: waits
      {150, 1.3f, CharacterState::Celebration},  // inside, low enough
      {100, 1.3f, CharacterState::Die},          // exactly at the entry: not inside
      {240, 5.0f, CharacterState::Die},          // at the exit
      {260, 1.3f, CharacterState::Die},          // past the exit
      {99, 5.0f, CharacterState::Landing},       // still before the entry
  };
  MakeStrip();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    CharacterBehaviour* r = MakeLander({c.x, c.y, 0});
    StartStillApproach(*r);
    Tick();
    EXPECT_EQ(r->behaviourState, c.after);
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Landing, TheRegionUnderTheRacerGradesTheLanding) {
  struct Case {
    float x, y;
    AirstripRegionType type;
  } cases[] = {
      {120, 1.0f, AirstripRegionType::Bad},     {140, 1.0f, AirstripRegionType::Good},
      {170, 1.0f, AirstripRegionType::Perfect}, {220, 1.0f, AirstripRegionType::Bad},
      {105, 1.0f, AirstripRegionType::Unknown},  // before the first region
      {170, 3.0f, AirstripRegionType::Unknown},  // too high above it
  };
  MakeStrip();
  // A collider tagged as strip without a region above it is skipped.
  GameObject* bare = scene->CreateObject("Bare");
  bare->tag = "Airstrip";
  bare->layer = testing_kit::kAirstripLayer;
  bare->transform().SetPosition({105, 1, 0});
  bare->AddComponent<BoxCollider>()->SetSize({10, 0.2f, 15});
  CharacterBehaviour* r = MakeLander({0, 1, 0});
  Tick();
  for (const auto& c : cases) {
    r->transform().SetPosition({c.x, c.y, 0});
    Tick();
    EXPECT_EQ(r->GetLandingRegion(), c.type) << "x " << c.x << " y " << c.y;
  }
}

TEST_F(Landing, GroundDistanceIsTheHeightAboveWhatLiesBelow) {
  MakeStrip();
  CharacterBehaviour* r = MakeLander({170, 4.0f, 0});
  Tick();
  EXPECT_NEAR(r->GetGroundDistance(), 3.0f, 1e-3f);
  r->transform().SetPosition({-50, 4.0f, 0});  // nothing below
  Tick();
  EXPECT_FLOAT_EQ(r->GetGroundDistance(), 9.0f);
}

// The touchdown test asks GroundNearerThan; it answers as the whole ground
// ray does, at every height around the threshold and far from it, over the
// strip and over nothing.
TEST_F(Landing, GroundNearerThanAnswersAsTheGroundDistanceDoes) {
  MakeStrip();
  CharacterBehaviour* r = MakeLander({170, 4.0f, 0});
  Tick();
  int nearer = 0, checked = 0;
  for (float x : {170.0f, -50.0f})
    for (float y : {1.0f, 1.2f, 1.59f, 1.6f, 1.61f, 2.0f, 3.4f, 3.6f, 3.61f, 4.0f, 8.0f, 40.0f, -3.0f})
      for (float d : {0.6f, 0.0f, 2.5f, -4.0f, 30.0f}) {
        r->transform().SetPosition({x, y, 0});
        const bool whole = r->GetGroundDistance() < d;
        EXPECT_EQ(r->GroundNearerThan(d), whole) << "x " << x << " y " << y << " distance " << d;
        nearer += whole;
        ++checked;
      }
  EXPECT_GT(nearer, 0);
  EXPECT_LT(nearer, checked);
}

TEST_F(Landing, ContactsCrashOnlyInTheAir) {
  MakeStrip();
  GameObject* wall = scene->CreateObject("Wall");
  GameObject* perfect = &scene->Find("Region - Perfect")->transform().GetChild(0)->gameObject();
  struct Case {
    CharacterState state;
    GameObject* other;
    Vec3 at;
    CharacterState after;
  } cases[] = {
      {CharacterState::Idle, wall, {0, 20, 0}, CharacterState::Idle},
      {CharacterState::Running, wall, {0, 20, 0}, CharacterState::Running},
      {CharacterState::TakeOff, wall, {0, 20, 0}, CharacterState::TakeOff},
      {CharacterState::Celebration, wall, {0, 20, 0}, CharacterState::Celebration},
      {CharacterState::Flying, wall, {0, 20, 0}, CharacterState::Die},
      {CharacterState::Landing, wall, {0, 20, 0}, CharacterState::Die},
      {CharacterState::Flying, perfect, {170, 1.1f, 0}, CharacterState::Die},          // not yet landing
      {CharacterState::Landing, perfect, {170, 1.1f, 0}, CharacterState::Celebration},  // a graded touchdown
      {CharacterState::Landing, perfect, {104, 1.1f, 0}, CharacterState::Die},          // strip, but no region below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ToString(c.state) << " against " << c.other->name << " at x " << c.at.x);
    CharacterBehaviour* r = MakeLander(c.at);
    Tick();
    r->SetBehaviourState(c.state);
    Collision hit;
    hit.gameObject = c.other;
    hit.transform = &c.other->transform();
    r->OnCollisionEnter(hit);
    EXPECT_EQ(r->behaviourState, c.after);
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Landing, FlyingIntoASolidObstacleCrashes) {
  GameObject* wall = scene->CreateObject("Wall");
  wall->transform().SetPosition({6, 20, 0});
  wall->AddComponent<BoxCollider>()->SetSize({1, 10, 10});
  CharacterBehaviour* r = MakeLander({0, 20, 0});
  r->speed = 10.0f;
  r->settings.flyingSpeed = 10.0f;
  r->SetBehaviourState(CharacterState::Flying);
  TickFor(1.0f);
  EXPECT_EQ(r->behaviourState, CharacterState::Die);
  EXPECT_LT(r->transform().position().x, 6.0f);
}

TEST_F(Landing, TheWaterSplashesThenCrashesInAnyState) {
  Scene& store = TemplateStore();
  GameObject* splash = store.CreateObject("Splash");
  splash->AddComponent<SpawnProbe>();
  GameObject* wreck = store.CreateObject("Wreck");
  wreck->AddComponent<SpawnProbe>();
  GameObject* water = scene->CreateObject("Water");
  water->tag = "Floor";
  auto* trigger = water->AddComponent<BoxCollider>();
  trigger->SetTrigger(true);
  GameObject* ring = scene->CreateObject("Ring");
  auto* ringTrigger = ring->AddComponent<BoxCollider>();
  ringTrigger->SetTrigger(true);

  for (CharacterState state : {CharacterState::Running, CharacterState::Flying, CharacterState::Landing}) {
    SCOPED_TRACE(ToString(state));
    g_spawned.clear();
    CharacterBehaviour* r = MakeLander({3, 50, 2});
    r->crashVfxModel = wreck;
    r->waterCrashVfxModel = splash;
    Tick();
    r->SetBehaviourState(state);
    r->OnTriggerEnter(*ringTrigger);  // other triggers are not the racer's business
    EXPECT_EQ(r->behaviourState, state);
    r->OnTriggerEnter(*trigger);
    EXPECT_EQ(r->behaviourState, CharacterState::Die);
    ASSERT_EQ(g_spawned.size(), 2u);
    EXPECT_NE(g_spawned[0].find("Splash"), std::string::npos);
    EXPECT_NE(g_spawned[1].find("Wreck"), std::string::npos);
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Landing, DivingIntoTheWaterThroughPhysicsCrashes) {
  GameObject* water = scene->CreateObject("Water");
  water->tag = "Floor";
  water->transform().SetPosition({0, -3, 0});
  auto* trigger = water->AddComponent<BoxCollider>();
  trigger->SetTrigger(true);
  trigger->SetSize({400, 6, 100});
  CharacterBehaviour* r = MakeLander({0, 4, 0});
  r->speed = 12.0f;
  r->settings.flyingSpeed = 12.0f;
  r->SetBehaviourState(CharacterState::Flying);
  r->flyingUpper = false;
  TickFor(3.0f);
  EXPECT_EQ(r->behaviourState, CharacterState::Die);
}

}  // namespace
}  // namespace updraft::game
