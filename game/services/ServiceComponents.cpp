/*
 * Registers three component types with the component registry in one call, one of them the offline
 * earnings controller from the progression code.
 */
#include "game/services/ServiceComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/progression/OfflineEarningController.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/UIHapticController.h"

namespace updraft::game {

void RegisterServiceComponents() {
  ComponentRegistry::Register<AnalyticsManager>();
  ComponentRegistry::Register<UIHapticController>();
  ComponentRegistry::Register<OfflineEarningController>();
}

}  // namespace updraft::game
