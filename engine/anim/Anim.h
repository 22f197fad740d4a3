#pragma once
// The animation module: animators with controller assets and clips, state
// hooks, and position and rotation constraints.
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorHook.h"
#include "engine/anim/Constraints.h"

namespace updraft {

// Registers Animator, PositionConstraint and RotationConstraint.
void RegisterAnimComponents();

}  // namespace updraft
