#pragma once
// The racer's glider: rides on the racer through its position and rotation
// constraints while the racer races, and is torn off as a free body of its
// own when the racer crashes or lands for good. Its wing-tip trails keep
// about the same length at any speed, and the theme can swap its model.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {
class PositionConstraint;
class RotationConstraint;
class Rigidbody;
class Collider;
class GameObject;
class TrailRenderer;
class Transform;
}  // namespace updraft

namespace updraft::game {

class GliderBehaviour : public Component {
  UPDRAFT_COMPONENT(GliderBehaviour)

 public:
  // Authored.
  Ref<PositionConstraint> positionConstraint;  // required
  Ref<RotationConstraint> rotationConstraint;  // required
  Ref<Rigidbody> body;                         // required to detach
  Ref<Collider> col;                           // the model's collider, on once the glider is free
  Ref<GameObject> mesh;                        // the current model, a child of the glider
  std::vector<Ref<TrailRenderer>> trails;      // wing-tip trails
  float trailBaseDistance = 9.6f;              // metres of trail to keep at any speed
  float tumbleSpeed = 0.0f;                    // radians per second of spin given when torn off

  // Where the effect played on a change of glider comes from: the theme's
  // racers' look, once themes deal gliders out. Null: no effect.
  using EffectSource = const GameObject* (*)();
  static EffectSource changeGliderParticle;

  // Attaches the glider to its racer.
  void Initialize();
  // Frees the glider from the racer, sliding on with the racer's velocity
  // less its vertical part.
  void Detach(Vec3 velocity);
  // The racer's speed: trails live trailBaseDistance / speed seconds.
  void UpdateSpeed(float speed);
  // Replaces the model with a copy of `model`; with changeGlider, the theme's
  // change effect plays at the racer.
  void SetMesh(const GameObject* model, bool changeGlider);
  // true: follows the racer; false: a free, colliding, falling body.
  void SetBehaviourActive(bool state);
  // The glider's transform, posed on its racer as of the last frame's end.
  // In a run that draws nothing nobody looks at a riding glider, so its
  // constraints pose it only when asked: what reads it asks here first.
  Transform& Posed();

  void Visit(FieldVisitor& v) override;
  void LateUpdate() override;

 private:
  // Its constraints pose on demand exactly when the run draws nothing.
  void FollowDrawing();
};

}  // namespace updraft::game
