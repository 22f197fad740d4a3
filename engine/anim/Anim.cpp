/*
 * Adds the animation module's component types to ComponentRegistry when it is called, not through
 * static initialisation.
 */
#include "engine/anim/Anim.h"

#include "engine/core/ComponentRegistry.h"

namespace updraft {

void RegisterAnimComponents() {
  ComponentRegistry::Register<Animator>();
  ComponentRegistry::Register<PositionConstraint>();
  ComponentRegistry::Register<RotationConstraint>();
}

}  // namespace updraft
