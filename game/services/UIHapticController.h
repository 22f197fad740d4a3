#pragma once
// The haptics toggle on the home screen: shows whether haptics are on and
// flips them on a press. Hides itself on a device that cannot vibrate.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Sprite.h"

namespace updraft {
class Button;
class Image;
}  // namespace updraft

namespace updraft::game {

class UIHapticController : public Component {
  UPDRAFT_COMPONENT(UIHapticController)

 public:
  // Authored.
  Ref<Button> button;
  Ref<Image> buttonIcon;
  SpriteRef enableSprite;
  SpriteRef disableSprite;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override { Initialize(); }
  void OnDisable() override { Disable(); }

  void Initialize();
  void Disable();
  // Shows `state` and arms the button to write its opposite.
  void UpdateButton(bool state);

 private:
  Subscription subscription_ = 0;
};

}  // namespace updraft::game
