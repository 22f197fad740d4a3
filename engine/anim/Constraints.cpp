#include "engine/anim/Constraints.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/io/Fields.h"

namespace updraft {

void Constraint::OnEnable() { gameObject().scene().GetOrAddSystem<AnimationSystem>().Add(this); }

void Constraint::OnDisable() {
  if (auto* sys = gameObject().scene().GetSystem<AnimationSystem>()) sys->Remove(this);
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
  Animator::SyncPoseOf(*src);
  Animator::SyncPoseOf(transform());
  Vec3 goal = src->position() + translationOffset;
  float w = math::Clamp01(weight);
  if (w < 1.0f) {
    Transform* parent = transform().parent();
    Vec3 rest = parent ? parent->TransformPoint(translationAtRest) : translationAtRest;
    goal = math::LerpUnclamped(rest, goal, w);
  }
  transform().SetPosition(goal);
}

void RotationConstraint::Visit(FieldVisitor& v) {
  VisitCommon(v);
  Field(v, "rotationOffset", rotationOffset);
  Field(v, "rotationAtRest", rotationAtRest);
}

void RotationConstraint::Apply() {
  Transform* src = source.get();
  if (!constraintActive || !src || src == &transform()) return;
  Animator::SyncPoseOf(*src);
  Animator::SyncPoseOf(transform());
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

}  // namespace updraft
