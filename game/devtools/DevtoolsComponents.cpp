/*
 * Adds the four developer aid types to the component registry in one call; another component of
 * this group needs its own Register line here.
 */
#include "game/devtools/DevtoolsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/devtools/AutoDestroy.h"
#include "game/devtools/DeveloperOverlay.h"
#include "game/devtools/Status_View.h"
#include "game/devtools/TestDrawLine.h"

namespace updraft::game {

void RegisterDevtoolsComponents() {
  ComponentRegistry::Register<TestDrawLine>();
  ComponentRegistry::Register<Status_View>();
  ComponentRegistry::Register<AutoDestroy>();
  ComponentRegistry::Register<DeveloperOverlay>();
}

}  // namespace updraft::game
