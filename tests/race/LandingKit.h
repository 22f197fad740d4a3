#pragma once
// A racer over a strip built in code: entry at x = 100, exit at x = 240,
// lanes across at -5, 0 and 5, the regions of a test level laid along it on
// the airstrip layer, and a deck below them on the ground layer.
#include <string>
#include <vector>

#include "RaceTestKit.h"
#include "engine/physics/Collider.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/AirstripRegion.h"
#include "game/level/LevelConstructor.h"

namespace updraft::game::testing_kit {

inline constexpr int kAirstripLayer = 9;
inline constexpr int kGroundLayer = 11;

class LandingTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    UseLevelSettings(3);
  }

  struct RegionSpec {
    AirstripRegionType type;
    float fromX, toX;
  };

  // The strip; its surface (region tops and deck) lies at y = `surface`.
  AirstripBehaviour* MakeStrip(const std::vector<RegionSpec>& regions = DefaultRegions(), float surface = 1.0f) {
    GameObject* go = scene->CreateObject("Airstrip");
    auto* strip = go->AddComponent<AirstripBehaviour>();
    GameObject* in = scene->CreateObject("Enter", &go->transform());
    in->transform().SetPosition({100, surface, 0});
    GameObject* out = scene->CreateObject("Exit", &go->transform());
    out->transform().SetPosition({240, surface, 0});
    strip->enterTransform = &in->transform();
    strip->exitTransform = &out->transform();
    strip->landingDepth = {-5.0f, 0.0f, 5.0f};
    for (const RegionSpec& r : regions) {
      GameObject* region = scene->CreateObject("Region - " + std::string(ToString(r.type)), &go->transform());
      region->transform().SetPosition({(r.fromX + r.toX) * 0.5f, surface, 0});
      region->AddComponent<AirstripRegion>()->type = r.type;
      GameObject* plane = scene->CreateObject("Plane", &region->transform());
      plane->tag = "Airstrip";
      plane->layer = kAirstripLayer;
      auto* box = plane->AddComponent<BoxCollider>();
      box->SetSize({r.toX - r.fromX, 0.2f, 15.0f});
      box->SetCenter({0, -0.1f, 0});
    }
    LevelConstructor::airstrip = strip;
    return strip;
  }
  static std::vector<RegionSpec> DefaultRegions() {
    return {{AirstripRegionType::Bad, 110, 130},
            {AirstripRegionType::Good, 130, 155},
            {AirstripRegionType::Perfect, 155, 185},
            {AirstripRegionType::Good, 185, 210},
            {AirstripRegionType::Bad, 210, 230}};
  }

  // A racer shaped like the template's that looks for ground on the airstrip and ground layers.
  CharacterBehaviour* MakeLander(Vec3 at) {
    CharacterBehaviour* r = MakeRacer();
    // The template's capsule: lying along the racer, its belly 0.25 m
    // below the racer's origin.
    auto* capsule = static_cast<CapsuleCollider*>(r->bodyCollider.get());
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.5f);
    capsule->SetDirection(2);
    capsule->SetCenter({0, 0.1f, 0});
    r->settings.floorLayerMask = (1u << kAirstripLayer) | (1u << kGroundLayer);
    r->settings.airstipLayerMask = 1u << kAirstripLayer;
    r->settings.landingFloorDistance = 0.6f;
    r->settings.landingCrashMaxAngle = 25.0f;
    r->transform().SetPosition(at);
    return r;
  }

  // The racer enters its landing approach where it is, then stands still
  // there (no speed), so every frame sees the position the test gives it.
  void StartStillApproach(CharacterBehaviour& r) {
    r.settings.landingSpeed = 0.0f;
    r.speed = 0.0f;
    r.SetBehaviourState(CharacterState::Landing);
  }
};

}  // namespace updraft::game::testing_kit
