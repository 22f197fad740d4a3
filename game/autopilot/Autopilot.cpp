#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/AirstripRegion.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/LevelConstructor.h"

namespace updraft::game {

namespace {

constexpr float kDeg = 0.017453292519943295f;

// What the pilot's eyes pick out as solid: everything but the racers, the
// collectables' and obstacles' triggers, and the ray-ignoring layer.
LayerMask SolidLayers() {
  LayerMask mask = kAllLayers;
  for (const char* name : {"Player", "Ignore Raycast", "Collectable"}) {
    const int layer = Layers::NameToLayer(name);
    if (layer >= 0) mask &= ~(1u << layer);
  }
  return mask;
}

bool InFlight(CharacterState s) { return s == CharacterState::Flying || s == CharacterState::Landing; }

}  // namespace

std::unique_ptr<Autopilot> Autopilot::Make(std::string_view name, uint32_t seed) {
  if (name == "hold") return std::make_unique<HoldAutopilot>();
  if (name == "release") return std::make_unique<ReleaseAutopilot>();
  if (name == "random") return std::make_unique<RandomAutopilot>(seed);
  if (name == "aim") return std::make_unique<AimAutopilot>(seed);
  return nullptr;
}

const std::vector<std::string>& Autopilot::Names() {
  static const std::vector<std::string> names = {"hold", "release", "random", "aim"};
  return names;
}

// ---------------------------------------------------------------------------
// random: presses of 0.1 to 1 s with gaps of 0.1 to 1.2 s.
// ---------------------------------------------------------------------------
bool RandomAutopilot::Decide(const CharacterBehaviour&) {
  if (framesLeft_ <= 0) {
    down_ = !down_;
    std::uniform_int_distribution<int> hold(6, 60), gap(6, 72);
    framesLeft_ = down_ ? hold(rng_) : gap(rng_);
  }
  --framesLeft_;
  return down_;
}

// ---------------------------------------------------------------------------
// aim
// ---------------------------------------------------------------------------
void AimAutopilot::BeginRace() {
  std::uniform_real_distribution<float> cruise(2.0f, 8.0f), glide(8.0f, 13.0f), chance(0.0f, 1.0f);
  std::uniform_int_distribution<int> reaction(6, 14);
  manner_.cruiseHeight = cruise(rng_);
  manner_.glideDegrees = glide(rng_);
  // Most approaches are judged well; now and then one is badly off.
  const bool misjudged = chance(rng_) < 0.12f;
  std::normal_distribution<float> offset(0.0f, misjudged ? 45.0f : 9.0f);
  manner_.aimOffset = offset(rng_);
  manner_.reactionFrames = reaction(rng_);
  ringOf_.clear();
  rings_.clear();
  ringsWorld_ = nullptr;
  solidKnown_ = false;
  pending_.clear();
  started_ = false;
}

bool AimAutopilot::Decide(const CharacterBehaviour& racer) {
  if (!started_) {
    started_ = true;
    startHeight_ = racer.transform().position().y;
  }
  bool want = false;
  if (InFlight(racer.behaviourState)) {
    const float pitch = CharacterBehaviour::GetAnglyByDirection(racer.velocity);
    // Under a storm cloud's spell the finger's meaning is swapped, and a
    // skilled pilot knows it.
    want = (pitch < WantedPitch(racer)) != racer.inverseFlying;
  } else {
    // Running and taking off: keep the finger down, as most players do,
    // so the first glide starts climbing.
    want = true;
  }
  // The finger follows the eye a few frames late.
  pending_.push_back(want);
  if (static_cast<int>(pending_.size()) <= manner_.reactionFrames) return pending_.front();
  const bool now = pending_.front();
  pending_.pop_front();
  return now;
}

AimAutopilot::Approach AimAutopilot::LookAtAirstrip(const CharacterBehaviour& racer) const {
  Approach a;
  const AirstripBehaviour* strip = LevelConstructor::airstrip.get();
  if (!strip) return a;
  const Vec3 enter = strip->EnterPoint();
  const float x = racer.transform().position().x;
  if (enter.x - x > 400.0f) return a;  // not in view yet
  a.seen = true;
  a.entry = enter.x;
  a.surface = enter.y;
  // The Perfect region stands out by its colour; without one, the best
  // grade there is.
  const AirstripRegion* best = nullptr;
  for (const auto& ref : strip->regions) {
    const AirstripRegion* r = ref.get();
    if (!r) continue;
    if (!best || static_cast<int>(r->type) > static_cast<int>(best->type)) best = r;
  }
  if (best) {
    a.touchdown = best->transform().position().x;
    a.surface = best->transform().position().y;
  } else {
    a.touchdown = (enter.x + strip->ExitPoint().x) * 0.5f;
  }
  a.touchdown += manner_.aimOffset;
  return a;
}

void AimAutopilot::GatherRings(Scene& scene) const {
  rings_.clear();
  for (BoostRingBehaviour* r : scene.FindObjectsOfType<BoostRingBehaviour>()) {
    RingColliders entry;
    entry.ring = r;
    for (Collider* c : r->gameObject().GetComponentsInChildren<Collider>(true)) {
      auto [at, fresh] = ringOf_.try_emplace(c->creationIndex(), nullptr);
      if (fresh) at->second = c->gameObject().GetComponentInParent<BoostRingBehaviour>();
      if (at->second == r) entry.colliders.emplace_back(c, c->creationIndex());  // else a ring below owns it
    }
    if (!entry.colliders.empty()) rings_.push_back(std::move(entry));
  }
}

// The triggers a look 36 m around the point 35 m ahead finds, taken in
// their creation order, name the rings in view; of those on the racer's
// line and ahead, the nearest in x (the first found of equal x). A collider
// in a world hangs below an active ring, which the gathering saw unless a
// collider has joined since; so asking each of those rings' colliders
// whether the look would find it gives the same rings in the same order.
bool AimAutopilot::RingAhead(const CharacterBehaviour& racer, Vec3& ring) const {
  const Vec3 p = racer.transform().position();
  Scene* scene = Scene::Active();
  if (!scene) return false;
  PhysicsWorld& world = scene->GetOrAddSystem<PhysicsWorld>();
  if (&world != ringsWorld_ || PhysicsWorld::collidersJoined() != ringsJoined_) {
    GatherRings(*scene);
    ringsWorld_ = &world;
    ringsJoined_ = PhysicsWorld::collidersJoined();
  }
  const Vec3 centre = p + Vec3(35, 0, 0);
  constexpr float kRadius = 36.0f;
  // The look names the rings it finds in creation order and the nearest in
  // x wins, the first found of equal x: so the first, in (x, serial) order,
  // of the colliders on the line ahead that the look would find is the one.
  using Candidate = AheadCandidate;
  std::vector<Candidate>& ahead = ahead_;
  ahead.clear();
  for (const RingColliders& entry : rings_) {
    const BoostRingBehaviour* r = entry.ring.get();
    if (!r) continue;
    const Vec3 q = r->transform().position();
    // (A ring or racer at no number is found by no look.)
    if (std::fabs(q.z - p.z) > 3.0f || !(q.x >= p.x + 4.0f)) continue;
    for (const auto& [ref, serial] : entry.colliders)
      if (const Collider* c = ref.get(); c && c->isTrigger()) ahead.push_back({q.x, serial, c, q});
  }
  std::sort(ahead.begin(), ahead.end(),
            [](const Candidate& a, const Candidate& b) { return a.x != b.x ? a.x < b.x : a.serial < b.serial; });
  for (const Candidate& c : ahead)
    if (world.OverlapSphereHas(*c.collider, centre, kRadius)) {
      ring = c.at;
      return true;
    }
  return false;
}

float AimAutopilot::ClearHeight(const CharacterBehaviour& racer, float wanted, float lookAhead,
                                const Approach& strip) const {
  const Vec3 p = racer.transform().position();
  // The layers' names are read once a race: a race never renames them.
  if (!solidKnown_) {
    solid_ = SolidLayers();
    solidKnown_ = true;
  }
  const LayerMask solid = solid_;
  const float steer = std::max(8.0f, glm::length(racer.velocity) * 1.0f);
  // Only heights the racer can reach within the steering distance.
  const float reach = steer * 0.55f;
  // Every path below lies in this box (a metre to spare for rounding): what
  // it holds is looked up once, and a path that crosses nothing there is
  // clear without a ray of its own.
  const RayRegion region =
      Physics::RaysIn(Vec3(p.x - 1.0f, p.y - reach * 1.4f - 2.5f, p.z - 1.0f),
                      Vec3(p.x + std::max(lookAhead, steer) + 1.0f, p.y + reach + 2.5f, p.z + 1.0f), solid,
                      QueryTriggerInteraction::Ignore);
  // The way the racer would go for height h: over to it within the steering
  // distance, then on level; checked along its belly, middle and back.
  // What the path meets at or past 6 m before the strip's entry is the strip
  // itself, the goal: a path wholly on either side of that line (half a
  // metre to spare, far beyond the rounding of a hit point) needs only to
  // know whether it meets anything, or nothing at all.
  const float goalLine = strip.entry - 6.0f;
  auto blocked = [&](Vec3 from, Vec3 to) {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length <= 0.0f) return false;
    if (!region.MayHit(from, to)) return false;
    const bool beforeGoal = !strip.seen || std::max(from.x, to.x) + 0.5f < goalLine;
    if (!beforeGoal && std::min(from.x, to.x) - 0.5f > goalLine) return false;
    auto hit = region.Raycast(from, d / length, length, /*anyHit=*/beforeGoal);
    if (!hit) return false;
    return beforeGoal || !(hit->point.x >= goalLine);
  };
  auto clear = [&](float h) {
    for (float lift : {-1.5f, 0.0f, 1.5f}) {
      const Vec3 from = p + Vec3(0, lift, 0);
      const Vec3 mid(p.x + steer, h + lift, p.z);
      const Vec3 to(p.x + std::max(lookAhead, steer), h + lift, p.z);
      if (blocked(from, mid) || blocked(mid, to)) return false;
    }
    return true;
  };
  wanted = std::clamp(wanted, p.y - reach * 1.4f, p.y + reach);
  if (clear(wanted)) return wanted;
  for (int k = 1; k <= 10; ++k) {
    const float step = 2.5f * static_cast<float>(k);
    if (wanted + step <= p.y + reach && clear(wanted + step)) return wanted + step;
    if (wanted - step >= p.y - reach * 1.4f && clear(wanted - step)) return wanted - step;
  }
  return p.y + reach;  // a wall everywhere: pull up hard
}

float AimAutopilot::WantedHeight(const CharacterBehaviour& racer) const {
  return WantedHeight(racer, LookAtAirstrip(racer));
}

float AimAutopilot::WantedHeight(const CharacterBehaviour& racer, const Approach& strip) const {
  const Vec3 p = racer.transform().position();
  const float speed = std::max(8.0f, glm::length(racer.velocity));
  const float lookAhead = speed * 1.0f;
  float wanted = startHeight_ + manner_.cruiseHeight;
  Vec3 ring;
  if (racer.behaviourState == CharacterState::Flying && RingAhead(racer, ring) && ring.x - p.x < 70.0f) wanted = ring.y;
  if (strip.seen) {
    // The final approach: a straight slope down onto the chosen touchdown
    // point, aimed a little into the ground so the racer does not flatten
    // out and float past it.
    const float ahead = p.x + lookAhead;
    const float glide = strip.surface - 0.4f + std::max(0.0f, strip.touchdown - ahead) * std::tan(manner_.glideDegrees * kDeg);
    wanted = std::min(wanted, glide);
  }
  return ClearHeight(racer, wanted, std::max(30.0f, speed * 2.2f), strip);
}

float AimAutopilot::WantedPitch(const CharacterBehaviour& racer) const {
  const Vec3 p = racer.transform().position();
  const float lookAhead = std::max(8.0f, glm::length(racer.velocity) * 1.0f);
  const Approach strip = LookAtAirstrip(racer);
  float pitch = std::atan2(WantedHeight(racer, strip) - p.y, lookAhead) / kDeg;
  pitch = std::clamp(pitch, -40.0f, 32.0f);
  // Close to the strip, no steep dive and no flare: touch down nose level
  // or a little down.
  if (strip.seen && p.x > strip.entry - 30.0f && p.y - strip.surface < 8.0f) pitch = std::clamp(pitch, -18.0f, 4.0f);
  return pitch;
}

}  // namespace updraft::game
