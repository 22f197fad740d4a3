#include "game/services/ServiceComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/UIHapticController.h"

namespace updraft::game {

void RegisterServiceComponents() {
  ComponentRegistry::Register<AnalyticsManager>();
  ComponentRegistry::Register<UIHapticController>();
}

}  // namespace updraft::game
