#pragma once
// Joints between two bodies, enough for a ragdoll: a hinge (elbow, knee) and
// a cone with twist (shoulder, hip, neck). A joint sits on an object with a
// Rigidbody and ties it to `connectedBody`; with no connected body it ties
// the body to a fixed point in the world. Connected bodies do not collide
// with each other unless `enableCollision` is set.
//
// Authored fields are read when the joint is built (on enable, or when both
// bodies are in the world); call Rebuild() after changing them at run time.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class btTypedConstraint;

namespace updraft {

class PhysicsWorld;
class Rigidbody;

class Joint : public Component {
 public:
  ~Joint() override;

  Ref<Rigidbody> connectedBody;
  // Pivot in this object's local space.
  Vec3 anchor{0.0f};
  // Main axis in this object's local space: the hinge axis, or the cone's
  // twist axis.
  Vec3 axis{1.0f, 0.0f, 0.0f};
  bool enableCollision = false;

  // The body on this object.
  Rigidbody* body() const;
  void SetConnectedBody(Rigidbody* other);
  void Rebuild();
  // True while the joint acts in a world.
  bool built() const { return btJoint_ != nullptr; }

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  btTypedConstraint* btJoint_ = nullptr;
  Rigidbody* builtA_ = nullptr;
  Rigidbody* builtB_ = nullptr;
};

class HingeJoint : public Joint {
  UPDRAFT_COMPONENT(HingeJoint)
 public:
  bool useLimits = false;
  // Degrees about `axis`, from the pose the bodies had when the joint was built.
  float minAngle = -45.0f;
  float maxAngle = 45.0f;
  void Visit(FieldVisitor& v) override;
};

class ConeTwistJoint : public Joint {
  UPDRAFT_COMPONENT(ConeTwistJoint)
 public:
  // Second axis, across `axis`, in this object's local space.
  Vec3 swingAxis{0.0f, 1.0f, 0.0f};
  // Degrees the twist axis may swing towards `swingAxis` and towards the third
  // axis, and may twist about itself (either way).
  float swingLimit1 = 30.0f;
  float swingLimit2 = 30.0f;
  float twistLimit = 20.0f;
  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft
