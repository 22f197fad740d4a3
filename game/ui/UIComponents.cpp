/*
 * Makes the screen components known to the component registry under their scene-file names. Parts
 * declared in another screen's header, such as UIUpgradeButton in UIHomeScreen.h, need their own
 * line here, as registering the screen does not cover them.
 */
#include "game/ui/UIComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/UIGameoverScreen.h"
#include "game/ui/UIGameplayScreen.h"
#include "game/ui/UIHomeScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIRewardReceipt.h"
#include "game/ui/UITutorialScreen.h"

namespace updraft::game {

void RegisterScreenComponents() {
  ComponentRegistry::Register<UIManager>();
  ComponentRegistry::Register<StaticView>();
  ComponentRegistry::Register<UIHomeScreen>();
  ComponentRegistry::Register<UIUpgradeButton>();
  ComponentRegistry::Register<UIUserResource>();
  ComponentRegistry::Register<UIGameplayScreen>();
  ComponentRegistry::Register<LevelProgressController>();
  ComponentRegistry::Register<UIGameoverScreen>();
  ComponentRegistry::Register<UIRewardReceipt>();
  ComponentRegistry::Register<UITutorialScreen>();
}

}  // namespace updraft::game
