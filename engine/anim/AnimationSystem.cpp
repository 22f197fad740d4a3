/*
 * Keeps the enabled animators and constraints in two lists and runs each list once a frame. A
 * removal only nulls its entry and sets a dirty flag, so positions stay put during a pass; the
 * nulls are swept out when the pass ends.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/Constraints.h"
#include "engine/core/Time.h"

namespace updraft {

template <class T>
void AnimationSystem::Compact(std::vector<T*>& list, bool& dirty) {
  if (!dirty) return;
  std::erase(list, nullptr);
  dirty = false;
}

// Entries removed while a pass runs are nulled and dropped after it, so an
// animator hook or a constraint may switch others on and off safely.
void AnimationSystem::AfterUpdate(Scene&) {
  const float scaled = Time::deltaTime(), real = Time::unscaledDeltaTime();
  // Walks by index and reads the size anew each turn, because a hook may enable another animator
  // and the push_back can move the storage. One added this way still steps in this pass.
  for (size_t i = 0; i < animators_.size(); ++i)
    if (Animator* a = animators_[i]) a->Step(a->unscaledTime ? real : scaled);
  Compact(animators_, animatorsDirty_);
}

void AnimationSystem::AfterLateUpdate(Scene&) {
  for (size_t i = 0; i < constraints_.size(); ++i)
    if (Constraint* c = constraints_[i]) c->Apply();
  Compact(constraints_, constraintsDirty_);
}

void AnimationSystem::Add(Animator* a) {
  // Adding twice has no effect. A removed entry is null and does not match, so re-enabling puts
  // the animator at the end of the order.
  if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
  for (auto& p : animators_)
    if (p == a) {
      p = nullptr;
      animatorsDirty_ = true;
    }
}
void AnimationSystem::Add(Constraint* c) {
  if (std::find(constraints_.begin(), constraints_.end(), c) == constraints_.end()) constraints_.push_back(c);
}
void AnimationSystem::Remove(Constraint* c) {
  for (auto& p : constraints_)
    if (p == c) {
      p = nullptr;
      constraintsDirty_ = true;
    }
}
size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(), [](auto* a) { return a != nullptr; }));
}

}  // namespace updraft
