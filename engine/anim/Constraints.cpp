/*
 * Makes an object follow a source transform's position or rotation, either at once or in two
 * halves. Apply first has the animators pose both, then asks ApplyNow: on true it computes the
 * world pose and sets it, on false the shared inputs are in kept_ and only the subclass's offset
 * and rest value are added. SyncPose later clears waiting_ and calls Write, which reads kept_
 * instead of the live source and weight. Both paths must give the same pose, so a change to the
 * arithmetic in Apply belongs in Write as well.
 */
#include "engine/anim/Constraints.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/io/Fields.h"

namespace updraft {

void Constraint::OnEnable() { gameObject().scene().GetOrAddSystem<AnimationSystem>().Add(this); }

void Constraint::OnDisable() {
  // A waiting pose goes out before the constraint leaves the system. GetSystem may give null, and
  // then there is no list to leave.
  SyncPose();
  if (auto* sys = gameObject().scene().GetSystem<AnimationSystem>()) sys->Remove(this);
}

void Constraint::SetConstraintActive(bool active) {
  if (!active) SyncPose();
  constraintActive = active;
}

void Constraint::SetPoseOnDemand(bool on) {
  if (on == onDemand_) return;
  if (!on) SyncPose();
  onDemand_ = on;
}

void Constraint::SyncPose() {
  if (!waiting_) return;
  // Cleared before Write, so a call coming back in from there returns at once instead of writing
  // twice.
  waiting_ = false;
  Write();
}

// Callers rule out a null source first, since the unchained branch dereferences it.
bool Constraint::ApplyNow() {
  if (!onDemand_) return true;
  const Transform* src = source.get();
  const Transform* parent = transform().parent();
  kept_.parent = parent != nullptr;
  if (parent) {
    kept_.parentWorld = parent->localToWorldMatrix();
    kept_.parentRotation = parent->rotation();
  }
  // The source a few levels below the parent (or the parent itself): its
  // world pose follows from the parent's and the locals on the way down,
  // as the transforms work it out. Elsewhere: kept as it is.
  kept_.chained = false;
  kept_.down.clear();
  if (parent) {
    int levels = 0;
    const Transform* at = src;
    // Climbs from the source and stops at the parent, past the root or after 8 steps. A source two
    // levels below the parent gives levels 2; the parent itself gives 0 and an empty list; one
    // nine levels down stays unchained.
    for (; at && at != parent && levels < 8; at = at->parent()) ++levels;
    if (at == parent) {
      kept_.chained = true;
      kept_.down.resize(static_cast<size_t>(levels));
      at = src;
      // Filled from the back because the walk goes up, while KeptSourceWorld and
      // KeptSourceRotation multiply from the parent down.
      for (int i = levels - 1; i >= 0; --i, at = at->parent())
        kept_.down[static_cast<size_t>(i)] = {at->localPosition(), at->localRotation(), at->localScale()};
    }
  }
  if (!kept_.chained) {
    kept_.sourceWorld = src->localToWorldMatrix();
    kept_.sourceRotation = src->rotation();
  }
  kept_.weight = weight;
  waiting_ = true;
  return false;
}

Mat4 Constraint::KeptSourceWorld() const {
  if (!kept_.chained) return kept_.sourceWorld;
  Mat4 world = kept_.parentWorld;
  for (const LocalPose& l : kept_.down) world = world * Transform::LocalMatrix(l.position, l.rotation, l.scale);
  return world;
}

Quat Constraint::KeptSourceRotation() const {
  if (!kept_.chained) return kept_.sourceRotation;
  Quat r = kept_.parentRotation;
  for (const LocalPose& l : kept_.down) r = glm::normalize(r * l.rotation);
  return r;
}

void Constraint::VisitCommon(FieldVisitor& v) {
  Field(v, "source", source);
  Field(v, "constraintActive", constraintActive);
  Field(v, "weight", weight);
}

void PositionConstraint::Visit(FieldVisitor& v) {
  VisitCommon(v);
  Field(v, "translationOffset", translationOffset);
  Field(v, "translationAtRest", translationAtRest);
}

void PositionConstraint::Apply() {
  Transform* src = source.get();
  if (!constraintActive || !src || src == &transform()) return;
  // The object's own walk up poses its parent too.
  if (src != transform().parent()) Animator::SyncPoseOf(*src);
  Animator::SyncPoseOf(transform());
  if (!ApplyNow()) {
    kept_.offset = translationOffset;
    kept_.atRest = translationAtRest;
    return;
  }
  Vec3 goal = src->position() + translationOffset;
  float w = math::Clamp01(weight);
  // At weight 1 or more the rest value is not needed. Below that, with the goal at x 12, the rest
  // at world x 4 and weight 0.25, the result is 4 + 0.25 * 8 = 6.
  if (w < 1.0f) {
    Transform* parent = transform().parent();
    Vec3 rest = parent ? parent->TransformPoint(translationAtRest) : translationAtRest;
    goal = math::LerpUnclamped(rest, goal, w);
  }
  transform().SetPosition(goal);
}

// What Apply writes, from the kept poses: the same products in the same
// order (the source's position, the parent's inverse).
void PositionConstraint::Write() {
  const Mat4 src = KeptSourceWorld();
  Vec3 goal = Vec3(src[3]) + kept_.offset;
  float w = math::Clamp01(kept_.weight);
  if (w < 1.0f) {
    Vec3 rest = kept_.parent ? Vec3(kept_.parentWorld * Vec4(kept_.atRest, 1.0f)) : kept_.atRest;
    goal = math::LerpUnclamped(rest, goal, w);
  }
  // Converted with the kept parent matrix, since the parent may have moved by the time this runs.
  transform().SetLocalPosition(kept_.parent ? Vec3(glm::inverse(kept_.parentWorld) * Vec4(goal, 1.0f)) : goal);
}

void RotationConstraint::Visit(FieldVisitor& v) {
  VisitCommon(v);
  Field(v, "rotationOffset", rotationOffset);
  Field(v, "rotationAtRest", rotationAtRest);
}

void RotationConstraint::Apply() {
  Transform* src = source.get();
  if (!constraintActive || !src || src == &transform()) return;
  // The object's own walk up poses its parent too.
  if (src != transform().parent()) Animator::SyncPoseOf(*src);
  Animator::SyncPoseOf(transform());
  if (!ApplyNow()) {
    kept_.offset = rotationOffset;
    kept_.atRest = rotationAtRest;
    return;
  }
  if (!offsetReady_ || offsetFor_ != rotationOffset) {
    offset_ = math::Euler(rotationOffset);
    offsetFor_ = rotationOffset;
    offsetReady_ = true;
  }
  Quat goal = src->rotation() * offset_;
  float w = math::Clamp01(weight);
  if (w < 1.0f) {
    Transform* parent = transform().parent();
    Quat rest = math::Euler(rotationAtRest);
    if (parent) rest = parent->rotation() * rest;
    goal = math::Slerp(rest, goal, w);
  }
  transform().SetRotation(goal);
}

void RotationConstraint::Write() {
  // The cache is shared with Apply and keyed by the offset's value, so changing between the two
  // paths cannot pick up a stale rotation.
  if (!offsetReady_ || offsetFor_ != kept_.offset) {
    offset_ = math::Euler(kept_.offset);
    offsetFor_ = kept_.offset;
    offsetReady_ = true;
  }
  Quat goal = KeptSourceRotation() * offset_;
  float w = math::Clamp01(kept_.weight);
  if (w < 1.0f) {
    Quat rest = math::Euler(kept_.atRest);
    if (kept_.parent) rest = kept_.parentRotation * rest;
    goal = math::Slerp(rest, goal, w);
  }
  transform().SetLocalRotation(kept_.parent ? glm::inverse(kept_.parentRotation) * goal : goal);
}

}  // namespace updraft
