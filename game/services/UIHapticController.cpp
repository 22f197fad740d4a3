/*
 * Keeps a button's icon and press action in step with the haptics switch. Showing the toggle draws
 * the current state and subscribes to changes, and hiding it unsubscribes. A press only writes the
 * switch; the redraw comes back through the change event, which also arms the next press.
 */
#include "game/services/UIHapticController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/services/HapticManager.h"

namespace updraft::game {

void UIHapticController::Visit(FieldVisitor& v) {
  Field(v, "button", button);
  Field(v, "buttonIcon", buttonIcon);
  Field(v, "enableSprite", enableSprite);
  Field(v, "disableSprite", disableSprite);
}

void UIHapticController::Initialize() {
  if (!HapticManager::Active()) {
    gameObject().SetActive(false);
    return;
  }
  UpdateButton(HapticManager::Enabled());
  // One subscription however often the toggle is shown.
  if (subscription_) HapticManager::OnChangeEnable.Unsubscribe(subscription_);
  subscription_ = HapticManager::OnChangeEnable.Subscribe([this](bool state) { UpdateButton(state); });
}

void UIHapticController::Disable() {
  if (subscription_) HapticManager::OnChangeEnable.Unsubscribe(subscription_);
  subscription_ = 0;
}

void UIHapticController::UpdateButton(bool state) {
  if (auto* icon = buttonIcon.get()) icon->SetSprite(state ? enableSprite.shared() : disableSprite.shared());
  if (auto* b = button.get()) {
    // Without this, old listeners would pile up and one press would write both states.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([state] { HapticManager::Enabled(!state); });
  }
}

}  // namespace updraft::game
