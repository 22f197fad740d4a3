#pragma once
// Autopilots: stand-ins for a person's finger in simulated races, soak runs
// and screenshots. Each one looks at the user's racer and the world around
// it, and says whether the finger should be down over the next frame; the
// finger itself (AutopilotFinger) reports presses and releases to the
// engine's pointer exactly as a touch screen does, so the game cannot tell a
// pilot from a person.
//
//   hold     taps and never lets go: always climbs
//   release  taps and lets go at once: never climbs
//   random   taps, then presses and lifts at random moments
//   aim      a skilled player: reads what lies ahead of the racer (rings to
//            fly through, solid obstacles by ray casts, the airstrip and its
//            coloured regions as they come into view) and glides down onto
//            the Perfect region; not flawless, it reacts a little late and
//            sometimes misjudges the approach
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {
class Collider;
class PhysicsWorld;
class Scene;
}  // namespace updraft

namespace updraft::game {

class BoostRingBehaviour;
class CharacterBehaviour;

class Autopilot {
 public:
  virtual ~Autopilot() = default;
  virtual std::string_view name() const = 0;
  // A new race has been set up; the finger is up.
  virtual void BeginRace() {}
  // Whether the finger should be down over the next frame, once the racer
  // runs (the tap that starts the run is the finger's own business).
  virtual bool Decide(const CharacterBehaviour& racer) = 0;

  // The pilot of this name, or nothing for an unknown name. `seed` feeds
  // the pilot's own generator; the game's shared one is never touched.
  static std::unique_ptr<Autopilot> Make(std::string_view name, uint32_t seed);
  static const std::vector<std::string>& Names();
};

class HoldAutopilot : public Autopilot {
 public:
  std::string_view name() const override { return "hold"; }
  bool Decide(const CharacterBehaviour&) override { return true; }
};

class ReleaseAutopilot : public Autopilot {
 public:
  std::string_view name() const override { return "release"; }
  bool Decide(const CharacterBehaviour&) override { return false; }
};

class RandomAutopilot : public Autopilot {
 public:
  explicit RandomAutopilot(uint32_t seed) : rng_(seed) {}
  std::string_view name() const override { return "random"; }
  void BeginRace() override { framesLeft_ = 0; }
  bool Decide(const CharacterBehaviour& racer) override;

 private:
  std::mt19937 rng_;
  bool down_ = false;
  int framesLeft_ = 0;
};

class AimAutopilot : public Autopilot {
 public:
  explicit AimAutopilot(uint32_t seed) : rng_(seed) {}
  std::string_view name() const override { return "aim"; }
  void BeginRace() override;
  bool Decide(const CharacterBehaviour& racer) override;

  // This race's manner, drawn in BeginRace.
  struct Manner {
    float cruiseHeight = 4.0f;   // metres above the height the racer took off from
    float glideDegrees = 10.0f;  // slope of the final approach
    float aimOffset = 0.0f;      // metres along the strip off the Perfect region's middle
    int reactionFrames = 8;      // how late the finger follows the decision
  };
  const Manner& manner() const { return manner_; }

  // The height the pilot wants to be at a little ahead of the racer, and
  // the pitch it steers for to get there (degrees, climbing positive).
  float WantedHeight(const CharacterBehaviour& racer) const;
  float WantedPitch(const CharacterBehaviour& racer) const;

 private:
  struct Approach {
    bool seen = false;
    float surface = 0.0f;    // height of the strip's regions
    float touchdown = 0.0f;  // x aimed at
    float entry = 0.0f;      // x of the strip's entry
  };
  Approach LookAtAirstrip(const CharacterBehaviour& racer) const;
  float WantedHeight(const CharacterBehaviour& racer, const Approach& strip) const;
  // The nearest boost ring ahead on the racer's own line, if one is in view.
  bool RingAhead(const CharacterBehaviour& racer, Vec3& ring) const;
  // A height near `wanted` whose straight path from the racer is clear of
  // solid obstacles.
  float ClearHeight(const CharacterBehaviour& racer, float wanted, float lookAhead, const Approach& strip) const;

  std::mt19937 rng_;
  Manner manner_;
  // The scene's rings and the colliders each owns (the ring nearest above
  // them), gathered again whenever a collider has joined a world since: the
  // eye then looks only at the rings on the racer's line ahead and asks of
  // their own colliders what the wide look around would have found.
  void GatherRings(Scene& scene) const;
  struct RingColliders {
    Ref<BoostRingBehaviour> ring;
    std::vector<std::pair<Ref<Collider>, uint64_t>> colliders;  // with their serials
  };
  mutable std::vector<RingColliders> rings_;
  mutable const PhysicsWorld* ringsWorld_ = nullptr;
  mutable uint64_t ringsJoined_ = 0;
  // Ring (or none) owning each collider met this race, by the collider's
  // serial: the look-up up the parents is dear and a ring's hierarchy does
  // not change while a race is on.
  mutable std::unordered_map<uint64_t, const BoostRingBehaviour*> ringOf_;
  // The ring colliders on the line ahead at a look (kept for their room).
  struct AheadCandidate {
    float x;
    uint64_t serial;
    const Collider* collider;
    Vec3 at;
  };
  mutable std::vector<AheadCandidate> ahead_;
  // What counts as solid, looked up by layer name at the race's first look.
  mutable LayerMask solid_ = 0;
  mutable bool solidKnown_ = false;
  std::deque<bool> pending_;
  float startHeight_ = 0.0f;  // where the racer stood at the tap
  bool started_ = false;
};

}  // namespace updraft::game
