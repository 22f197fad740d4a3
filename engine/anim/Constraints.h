#pragma once
// Position and rotation constraints: tie an object to a source transform
// (a glider to its racer). Applied after every LateUpdate, in the order they
// were enabled. With constraintActive false, or without a source, the object
// is left alone. The weight blends between the at-rest value (local) and the
// constrained one (world). The source and the object are posed first when an
// animator poses them on demand.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace updraft {

class Constraint : public Component {
 public:
  Ref<Transform> source;
  bool constraintActive = true;
  float weight = 1.0f;

  void OnEnable() override;
  void OnDisable() override;
  virtual void Apply() = 0;
  void SetConstraintActive(bool active) { constraintActive = active; }

 protected:
  void VisitCommon(FieldVisitor& v);
};

class PositionConstraint : public Constraint {
  UPDRAFT_COMPONENT(PositionConstraint)
 public:
  Vec3 translationOffset{0.0f};  // world axes, added to the source position
  Vec3 translationAtRest{0.0f};  // local position at weight 0

  void Visit(FieldVisitor& v) override;
  void Apply() override;
};

class RotationConstraint : public Constraint {
  UPDRAFT_COMPONENT(RotationConstraint)
 public:
  Vec3 rotationOffset{0.0f};  // Euler degrees, applied after the source rotation
  Vec3 rotationAtRest{0.0f};  // local Euler degrees at weight 0

  void Visit(FieldVisitor& v) override;
  void Apply() override;

 private:
  // The offset as a rotation, worked out again only when the offset changes.
  Vec3 offsetFor_{0.0f};
  Quat offset_{1, 0, 0, 0};
  bool offsetReady_ = false;
};

}  // namespace updraft
