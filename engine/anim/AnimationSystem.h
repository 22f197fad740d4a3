#pragma once
// Runs the scene's animators after every Update and its constraints after
// every LateUpdate, in the order they were enabled.
#include <cstddef>
#include <vector>

#include "engine/core/SceneSystem.h"

namespace updraft {

class Animator;
class Constraint;

class AnimationSystem : public SceneSystem {
 public:
  int order() const override { return 10; }
  void AfterUpdate(Scene&) override;
  void AfterLateUpdate(Scene&) override;

  void Add(Animator* a);
  void Remove(Animator* a);
  void Add(Constraint* c);
  void Remove(Constraint* c);
  size_t animatorCount() const;

 private:
  template <class T>
  static void Compact(std::vector<T*>& list, bool& dirty);
  std::vector<Animator*> animators_;
  std::vector<Constraint*> constraints_;
  bool animatorsDirty_ = false, constraintsDirty_ = false;
};

}  // namespace updraft
