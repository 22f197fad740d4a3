#pragma once
// Particle effects: billboards emitted over time and over distance travelled,
// from a cone or a sphere, moved by their start velocity and gravity. The
// simulation runs every tick after Update (headless too); only drawing needs
// a GL context.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderAssets.h"

namespace updraft {

struct ParticleMain {
  float duration = 5.0f;  // seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;  // starts playing whenever the component is enabled
  float startLifetime = 2.0f;
  float startSpeed = 3.0f;
  float startSize = 0.3f;
  Color startColor{1.0f};
  float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
  bool worldSpace = true;        // false: particles move with the object
  int32_t maxParticles = 500;
  void Visit(FieldVisitor& v);
};

struct ParticleEmission {
  bool enabled = true;
  float rateOverTime = 10.0f;     // particles per second
  float rateOverDistance = 0.0f;  // particles per metre the emitter moves
  void Visit(FieldVisitor& v);
};

enum class ParticleShapeType : int32_t { Cone = 0, Sphere = 1 };

struct ParticleShape {
  ParticleShapeType type = ParticleShapeType::Cone;
  float angle = 25.0f;  // cone half angle in degrees, around the object's forward
  float radius = 0.5f;
  void Visit(FieldVisitor& v);
};

class ParticleSystem : public Component {
  UPDRAFT_COMPONENT(ParticleSystem)
 public:
  struct Particle {
    Vec3 position;  // world space, or local when !main.worldSpace
    Vec3 velocity;
    float age = 0, lifetime = 1;
    float size = 1;
    Color color{1.0f};
  };

  ParticleMain main;
  ParticleEmission emission;
  ParticleShape shape;
  // Over each particle's life its colour and size go from the start values
  // to the start values times these.
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float endSize = 1.0f;
  MaterialRef material;  // optional; defaults to soft round unlit particles
  int32_t seed = 0;      // 0: a different sequence per system

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // Starts (or restarts) an emission cycle.
  void Play();
  // Stops emitting; particles already out live out their lifetime unless
  // `clear` is set.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emission.enabled; }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float elapsed() const { return elapsed_; }

  // One step of `dt` seconds (the render system calls it each tick).
  void Simulate(float dt);

 private:
  float Random01();
  void EmitOne();

  std::vector<Particle> particles_;
  bool playing_ = false;
  float elapsed_ = 0, timeAccum_ = 0, distanceAccum_ = 0;
  Vec3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
  uint32_t rng_ = 0;
};

}  // namespace updraft
