#include "game/services/ServiceComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/devtools/AutoDestroy.h"
#include "game/devtools/DeveloperOverlay.h"
#include "game/devtools/Status_View.h"
#include "game/devtools/TestDrawLine.h"
#include "game/progression/OfflineEarningController.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/UIHapticController.h"

namespace updraft::game {

void RegisterServiceComponents() {
  ComponentRegistry::Register<AnalyticsManager>();
  ComponentRegistry::Register<UIHapticController>();
  ComponentRegistry::Register<OfflineEarningController>();
  ComponentRegistry::Register<TestDrawLine>();
  ComponentRegistry::Register<Status_View>();
  ComponentRegistry::Register<AutoDestroy>();
  ComponentRegistry::Register<DeveloperOverlay>();
}

}  // namespace updraft::game
