// The aim pilot's eye for boost rings: of the rings whose triggers a wide
// look ahead of the racer finds, the nearest in x on the racer's own line
// (the first found of equal x) sets the height it wants, as rings come,
// go behind, are removed and are added while it flies.
#include <optional>

#include "LandingKit.h"
#include "engine/physics/Physics.h"
#include "game/autopilot/Autopilot.h"
#include "game/level/BoostRingBehaviour.h"

namespace updraft::game {
namespace {

using testing_kit::LandingTest;

class AimPilotRings : public LandingTest {
 protected:
  void SetUp() override {
    LandingTest::SetUp();
    racer = MakeRacer();
    racer->SetEnabled(false);  // stays where the test puts it
    racer->gameObject().layer = Layers::NameToLayer("Player");
    racer->behaviourState = CharacterState::Flying;
    racer->velocity = {30, 0, 0};  // heights within 16 m up and 23 m down are in reach
    pilot.BeginRace();
  }

  // A ring with the template's trigger box, on the ring itself or on a
  // child `offset` away from it.
  BoostRingBehaviour* Ring(Vec3 at, Vec3 offset = Vec3(0.0f)) {
    GameObject* go = scene->CreateObject("Ring");
    go->transform().SetPosition(at);
    auto* ring = go->AddComponent<BoostRingBehaviour>();
    GameObject* gate = go;
    if (offset != Vec3(0.0f)) {
      gate = scene->CreateObject("Gate", &go->transform());
      gate->transform().SetPosition(at + offset);
    }
    auto* box = gate->AddComponent<BoxCollider>();
    box->SetSize({1.5f, 5.4f, 5.4f});
    box->SetTrigger(true);
    return ring;
  }

  void FlyTo(Vec3 p) { racer->transform().SetPosition(p); }

  // The rule itself, from the whole list of the wide look: the height of
  // the ring it names, when that ring is near enough to steer for.
  std::optional<float> RingHeightByTheRule() const {
    const Vec3 p = racer->transform().position();
    bool found = false;
    Vec3 ring(0.0f);
    for (Collider* c : Physics::OverlapSphere(p + Vec3(35, 0, 0), 36.0f)) {
      if (!c->isTrigger()) continue;
      const BoostRingBehaviour* r = c->gameObject().GetComponentInParent<BoostRingBehaviour>();
      if (!r) continue;
      const Vec3 q = r->transform().position();
      if (std::fabs(q.z - p.z) > 3.0f || q.x < p.x + 4.0f) continue;
      if (!found || q.x < ring.x) ring = q;
      found = true;
    }
    if (!found || ring.x - p.x >= 70.0f) return std::nullopt;
    return ring.y;
  }

  // Checks the pilot against the rule and returns the height it wants.
  float Wanted() {
    const float wanted = pilot.WantedHeight(*racer);
    const std::optional<float> rule = RingHeightByTheRule();
    EXPECT_EQ(wanted, rule ? *rule : pilot.manner().cruiseHeight);
    return wanted;
  }

  CharacterBehaviour* racer = nullptr;
  AimAutopilot pilot{7};
};

TEST_F(AimPilotRings, TheNearestRingAheadOnTheLineSetsTheHeight) {
  FlyTo({0, 20, 0});
  Ring({30, 25, 0});
  BoostRingBehaviour* second = Ring({50, 15, 0});
  Ring({20, 30, 4});  // another line
  Ring({2, 10, 0});   // too close: already being flown through
  Ring({40, 28, 0}, {0, 0, 60});  // its trigger hangs far off the line, out of the look
  EXPECT_EQ(Wanted(), 25.0f);

  FlyTo({31, 20, 0});  // past the first
  EXPECT_EQ(Wanted(), 15.0f);

  scene->Destroy(&second->gameObject());
  Tick();
  EXPECT_EQ(Wanted(), pilot.manner().cruiseHeight) << "nothing left ahead on the line";

  Ring({45, 12, 0});  // a ring placed in flight is seen at once
  EXPECT_EQ(Wanted(), 12.0f);

  // Two rings at the same x: the one made first.
  FlyTo({50, 20, 0});
  Ring({80, 22, 0});
  Ring({80, 26, 0.5f});
  EXPECT_EQ(Wanted(), 22.0f);

  // A ring out of steering range is not steered for.
  FlyTo({0, 20, 20});
  Ring({72, 30, 20});
  EXPECT_EQ(Wanted(), pilot.manner().cruiseHeight);
}

TEST_F(AimPilotRings, ANearerRingTheLookDoesNotFindLeavesTheNextOne) {
  FlyTo({0, 20, 0});
  Ring({20, 26, 0}, {0, 0, 60});  // its trigger hangs far off the line, out of the look
  Ring({45, 14, 0}, {0, 0, 0.5f});
  BoostRingBehaviour* same = Ring({45, 18, 0.2f});  // same x, made later
  EXPECT_EQ(Wanted(), 14.0f);
  same->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(Wanted(), 14.0f);
  Ring({30, 11, 0}, {0, 0, -1});  // a nearer one, found
  EXPECT_EQ(Wanted(), 11.0f);
}

TEST_F(AimPilotRings, ARingWhoseTriggerIsSwitchedOffIsNotSeen) {
  FlyTo({0, 20, 0});
  BoostRingBehaviour* ring = Ring({30, 25, 0});
  EXPECT_EQ(Wanted(), 25.0f);
  ring->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(Wanted(), pilot.manner().cruiseHeight);
  ring->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(Wanted(), 25.0f);
  ring->GetComponent<BoxCollider>()->SetTrigger(false);
  EXPECT_NE(Wanted(), 25.0f) << "a solid ring is an obstacle, not a ring to fly through";
}

}  // namespace
}  // namespace updraft::game
