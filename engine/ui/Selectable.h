#pragma once
// Base of the pressable controls (Button, Slider): whether it is interactable,
// the graphic that shows its state, and that state's look: a colour tint
// (normal, pressed, disabled) and, when set, a pressed or disabled sprite.
// The event system delivers pointer presses, drags, releases and clicks.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace updraft {

enum class SelectionState { Normal = 0, Pressed = 1, Disabled = 2 };
// None: the control never changes its look (a progress bar).
enum class SelectionTransition { None = 0, ColorTint = 1 };

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // the graphic on the same object when not set
  SelectionTransition transition = SelectionTransition::ColorTint;
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  SpriteRef pressedSprite;
  SpriteRef disabledSprite;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Interactable, enabled, on an active object and in interactable groups.
  bool IsInteractable() const;
  void SetInteractable(bool value) { interactable = value; RefreshLook(); }
  SelectionState state() const;
  bool isPressed() const { return pressed_; }

  // From the event system.
  virtual void OnPointerDown(Vec2 screenPoint);
  virtual void OnDrag(Vec2 screenPoint) {}
  virtual void OnPointerUp(Vec2 screenPoint);
  virtual void OnPointerClick() {}

  // Applies the current state's look to the target graphic.
  void RefreshLook();
  Graphic* target() const;

 protected:
  void VisitSelectable(FieldVisitor& v);
  bool pressed_ = false;
};

}  // namespace updraft
