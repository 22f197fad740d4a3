#pragma once
// A rigid body: makes its object (and the colliders on it and below it)
// move under physics.
//
// Dynamic bodies are moved by the world and write their pose back to the
// transform after every step; moving the transform of a dynamic body by hand
// teleports it. Kinematic bodies follow their transform and push dynamic
// bodies out of the way. With gravity off and rotation frozen, a body whose
// velocity is set every tick moves exactly at that velocity until it hits
// something. Continuous collision detection (on by default) keeps fast bodies
// from passing through thin colliders.
//
// Every switch works at run time. Values are kept while the body is out of
// the world and applied when it joins.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;
class btCompoundShape;

namespace updraft {

class PhysicsWorld;
class Collider;
class Joint;

// Axes the body may not move along or turn about (bit set).
enum class RigidbodyConstraints : int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int32_t>(set) & static_cast<int32_t>(flag)) == static_cast<int32_t>(flag);
}

enum class CollisionDetectionMode : int32_t { Discrete = 0, Continuous = 1 };

enum class ForceMode : int32_t {
  Force = 0,           // newtons, over the step
  Impulse = 1,         // newton-seconds, at once
  VelocityChange = 2,  // m/s, at once, mass ignored
  Acceleration = 5,    // m/s^2, over the step, mass ignored
};

class Rigidbody : public Component {
  UPDRAFT_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);

  // Linear velocity in m/s, world space.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  // Angular velocity in radians per second, world space.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);

  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool gravity);

  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  // Shorthand for freezing (or freeing) rotation on all three axes.
  bool freezeRotation() const { return HasFlag(constraints_, RigidbodyConstraints::FreezeRotation); }
  void SetFreezeRotation(bool freeze);

  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);

  CollisionDetectionMode collisionDetectionMode() const { return collisionDetection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);

  // The body's pose (the transform's, between steps).
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic bodies: where to be at the next step (sets the transform).
  void MovePosition(Vec3 position);
  void MoveRotation(const Quat& rotation);

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  // Colliders that currently move with this body, in creation order.
  const std::vector<Collider*>& attachedColliders() const { return colliders_; }
  bool inWorld() const { return world_ != nullptr; }

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void ApplySettings();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  CollisionDetectionMode collisionDetection_ = CollisionDetectionMode::Continuous;
  // Kept while out of the world.
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};

  // Bookkeeping owned by the physics world.
  PhysicsWorld* world_ = nullptr;
  btRigidBody* btBody_ = nullptr;
  btCompoundShape* btCompound_ = nullptr;
  std::vector<Collider*> colliders_;  // solid and trigger colliders that joined
  std::vector<Joint*> joints_;        // joints that use this body
  uint32_t syncedVersion_ = 0;        // transform version after our last write
  int worldIndex_ = -1;
  Vec3 preStepVelocity_{0.0f};        // velocity going into the last step
  Vec3 ccdCentre_{0.0f};              // local centre of the sphere swept by fast steps
  int depth_ = 0;                     // hierarchy depth, for write-back order
};

}  // namespace updraft
