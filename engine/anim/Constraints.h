#pragma once
// Position and rotation constraints: tie an object to a source transform
// (a glider to its racer). Applied after every LateUpdate, in the order they
// were enabled. With constraintActive false, or without a source, the object
// is left alone. The weight blends between the at-rest value (local) and the
// constrained one (world). The source and the object are posed first when an
// animator poses them on demand.
//
// Posing on demand (for an object nobody looks at in a run that draws
// nothing): at that same point each frame the constraint only keeps what it
// reads, the local poses from its object's parent down to the source and the
// parent's world pose, and SyncPose() writes, whenever asked, exactly what
// applying it then would have written. Readers ask first.
#include <vector>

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
  // Switched off, the object keeps the pose last applied (on demand, the
  // kept one is written first).
  void SetConstraintActive(bool active);

  // Off by default. Switching it off writes what is kept first.
  void SetPoseOnDemand(bool on);
  bool poseOnDemand() const { return onDemand_; }
  // Writes the kept answer, if one is waiting.
  void SyncPose();

 protected:
  void VisitCommon(FieldVisitor& v);
  // Whether to apply now; on demand, keeps the inputs and says no.
  bool ApplyNow();
  virtual void Write() = 0;  // the constraint's answer from what was kept

  // What the constraint reads, as it was at the frame's end.
  struct LocalPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  struct Kept {
    bool parent = false;         // the object has a parent
    Mat4 parentWorld{1.0f};      // its world matrix
    Quat parentRotation{1, 0, 0, 0};
    bool chained = false;        // the source lies at or below the parent: its locals below
    std::vector<LocalPose> down; // from the parent's child down to the source
    Mat4 sourceWorld{1.0f};      // else the source's own world pose
    Quat sourceRotation{1, 0, 0, 0};
    float weight = 1.0f;
    Vec3 offset{0.0f}, atRest{0.0f};
  };
  // The source's world matrix and rotation as the kept poses make them.
  Mat4 KeptSourceWorld() const;
  Quat KeptSourceRotation() const;
  Kept kept_;

 private:
  bool onDemand_ = false;
  bool waiting_ = false;  // kept inputs not written yet
};

class PositionConstraint : public Constraint {
  UPDRAFT_COMPONENT(PositionConstraint)
 public:
  Vec3 translationOffset{0.0f};  // world axes, added to the source position
  Vec3 translationAtRest{0.0f};  // local position at weight 0

  void Visit(FieldVisitor& v) override;
  void Apply() override;

 private:
  void Write() override;
};

class RotationConstraint : public Constraint {
  UPDRAFT_COMPONENT(RotationConstraint)
 public:
  Vec3 rotationOffset{0.0f};  // Euler degrees, applied after the source rotation
  Vec3 rotationAtRest{0.0f};  // local Euler degrees at weight 0

  void Visit(FieldVisitor& v) override;
  void Apply() override;

 private:
  void Write() override;
  // The offset as a rotation, worked out again only when the offset changes.
  Vec3 offsetFor_{0.0f};
  Quat offset_{1, 0, 0, 0};
  bool offsetReady_ = false;
};

}  // namespace updraft
