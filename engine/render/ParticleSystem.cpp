/*
 * Emits, moves and retires particles on the CPU. Simulate turns elapsed time and distance
 * travelled into a whole number of new particles, then ages and moves the live ones and removes
 * the expired. Play resets the emission counters but leaves live particles alone, while disabling
 * the component clears them. Random numbers come from a per-system state seeded on first enable,
 * so OnEnable must run before anything is emitted.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/render/RenderSystem.h"

namespace updraft {

namespace {
constexpr uint32_t kFirstSeed = 0x9E3779B9u;
uint32_t g_nextSeed = kFirstSeed;
// Puts the shared seed back to its start, so systems enabled afterwards receive the same run of
// seeds again.
StaticReset reset_([] { g_nextSeed = kFirstSeed; });
}  // namespace

void ParticleMain::Visit(FieldVisitor& v) {
  Field(v, "duration", duration);
  Field(v, "looping", looping);
  Field(v, "playOnAwake", playOnAwake);
  Field(v, "startLifetime", startLifetime);
  Field(v, "startSpeed", startSpeed);
  Field(v, "startSize", startSize);
  Field(v, "startColor", startColor);
  Field(v, "gravityModifier", gravityModifier);
  Field(v, "worldSpace", worldSpace);
  Field(v, "maxParticles", maxParticles);
}

void ParticleEmission::Visit(FieldVisitor& v) {
  Field(v, "enabled", enabled);
  Field(v, "rateOverTime", rateOverTime);
  Field(v, "rateOverDistance", rateOverDistance);
}

void ParticleShape::Visit(FieldVisitor& v) {
  Field(v, "type", type);
  Field(v, "angle", angle);
  Field(v, "radius", radius);
}

void ParticleSystem::Visit(FieldVisitor& v) {
  Field(v, "main", main);
  Field(v, "emission", emission);
  Field(v, "shape", shape);
  Field(v, "endColor", endColor);
  Field(v, "endSize", endSize);
  Field(v, "material", material);
  Field(v, "seed", seed);
}

void ParticleSystem::OnEnable() {
  RenderSystem::Of(gameObject().scene()).Add(this);
  // Seeded once: a system disabled and enabled again carries on its sequence. The shared seed
  // advances even when `seed` is set, so giving one system a fixed seed does not shift the seeds
  // of later ones.
  if (rng_ == 0) {
    rng_ = seed != 0 ? static_cast<uint32_t>(seed) : g_nextSeed;
    g_nextSeed = g_nextSeed * 1664525u + 1013904223u;
    // Zero would stay zero through every xorshift step.
    if (rng_ == 0) rng_ = 1;
  }
  if (main.playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  RenderSystem::Of(gameObject().scene()).Remove(this);
  playing_ = false;
  particles_.clear();
}

void ParticleSystem::Play() {
  playing_ = true;
  elapsed_ = 0;
  timeAccum_ = 0;
  distanceAccum_ = 0;
  // Forgets the old position, so a move made before Play emits nothing by distance.
  hasLastPosition_ = false;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

float ParticleSystem::Random01() {
  // xorshift32: effects never draw from the game's own generator, so they
  // cannot change a race.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return (rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // At the limit new particles are dropped, not queued, and a negative limit counts as zero.
  if (static_cast<int>(particles_.size()) >= std::max(main.maxParticles, 0)) return;
  Vec3 pos{0.0f}, dir{0, 0, 1};
  const float kTwoPi = 2 * math::kPi;
  if (shape.type == ParticleShapeType::Sphere) {
    // A uniform z with a uniform angle spreads directions evenly over the sphere; the cube root
    // below spreads positions evenly through its volume.
    float z = Random01() * 2 - 1, a = Random01() * kTwoPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = Vec3(r * std::cos(a), r * std::sin(a), z);
    pos = dir * (shape.radius * std::cbrt(Random01()));
  } else {
    // The square root spreads points evenly over the disc; without it they would crowd the centre.
    float a = Random01() * kTwoPi, d = shape.radius * std::sqrt(Random01());
    pos = Vec3(d * std::cos(a), d * std::sin(a), 0);
    float half = math::Clamp(shape.angle, 0.0f, 89.0f) * math::kDeg2Rad;
    // Uniform over the cone's cap.
    float cosT = 1 - Random01() * (1 - std::cos(half)), sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    float b = Random01() * kTwoPi;
    dir = Vec3(sinT * std::cos(b), sinT * std::sin(b), cosT);
  }
  Particle p;
  // World-space particles take the emitter's pose only here, so later moves of the object leave
  // them behind.
  if (main.worldSpace) {
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().TransformDirection(dir) * main.startSpeed;
  } else {
    p.position = pos;
    p.velocity = dir * main.startSpeed;
  }
  p.lifetime = std::max(main.startLifetime, 0.001f);
  p.size = main.startSize;
  p.color = main.startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  Vec3 here = transform().position();
  if (playing_) {
    elapsed_ += dt;
    if (emission.enabled) {
      timeAccum_ += std::max(emission.rateOverTime, 0.0f) * dt;
      if (hasLastPosition_) distanceAccum_ += std::max(emission.rateOverDistance, 0.0f) * glm::distance(here, lastPosition_);
      // Whole particles are emitted and the fractions carried over: a rate of 10 with steps of
      // 0.25 s gives 2.5, so 2 come out, then 0.5 + 2.5 gives 3.
      int n = static_cast<int>(timeAccum_) + static_cast<int>(distanceAccum_);
      timeAccum_ -= std::floor(timeAccum_);
      distanceAccum_ -= std::floor(distanceAccum_);
      Emit(n);
    }
    // Checked after emitting, so the step that ends a one-shot effect still emits. A looping one
    // keeps its overshoot: 5.1 s of a 5 s cycle becomes 0.1.
    if (!main.looping && elapsed_ >= main.duration) playing_ = false;
    else if (main.looping && main.duration > 0 && elapsed_ >= main.duration) elapsed_ -= main.duration;
  }
  lastPosition_ = here;
  hasLastPosition_ = true;
  Vec3 g = Vec3(0, -9.81f, 0) * main.gravityModifier;
  // Local particles need gravity in the object's axes, or it would tilt with the object.
  if (!main.worldSpace) g = transform().InverseTransformDirection(g);
  // Particles emitted in this step are moved and aged by the full `dt` too. Velocity is updated
  // before position, so gravity acts on the position within the same step.
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
}

}  // namespace updraft
