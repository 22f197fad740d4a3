// Selectable, Button and Slider.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/io/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

namespace updraft {

// ---------------------------------------------------------------------------
// Selectable
// ---------------------------------------------------------------------------
void Selectable::VisitSelectable(FieldVisitor& v) {
  Field(v, "interactable", interactable);
  Field(v, "targetGraphic", targetGraphic);
  Field(v, "transition", transition);
  Field(v, "normalColor", normalColor);
  Field(v, "pressedColor", pressedColor);
  Field(v, "disabledColor", disabledColor);
  Field(v, "pressedSprite", pressedSprite);
  Field(v, "disabledSprite", disabledSprite);
}

void Selectable::Awake() {
  RectTransform& rt = RectTransform::Ensure(gameObject());
  // The first control to wake on an object keeps the slot. Pointer hits find controls through it,
  // so a second control on the same object gets no pointer events.
  if (!rt.selectable_) rt.selectable_ = this;
  RefreshLook();
}

void Selectable::OnDisable() {
  // A control disabled in mid-press would otherwise still count as pressed when it is enabled
  // again.
  pressed_ = false;
  RefreshLook();
}

void Selectable::OnDestroy() {
  if (RectTransform* rt = RectTransform::Of(gameObject()); rt && rt->selectable_ == this) rt->selectable_ = nullptr;
}

Graphic* Selectable::target() const {
  // An explicitly set graphic wins; without one the graphic on the control's own object is used,
  // and the result may be null.
  if (Graphic* g = targetGraphic.get()) return g;
  RectTransform* rt = RectTransform::Of(gameObject());
  return rt ? rt->graphic() : nullptr;
}

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  RectTransform* rt = RectTransform::Of(gameObject());
  // A group can take interaction away but cannot give it back, as the control's own checks come
  // first. Without a RectTransform there is no group to ask.
  return !rt || rt->groupInteractable();
}

SelectionState Selectable::state() const {
  // Disabled outranks pressed, so a control that loses interaction while held shows as disabled.
  if (!IsInteractable()) return SelectionState::Disabled;
  return pressed_ ? SelectionState::Pressed : SelectionState::Normal;
}

void Selectable::RefreshLook() {
  Graphic* g = target();
  if (!g) return;
  // With no transition the look is pinned to Normal: the tint stays normalColor even while the
  // control is pressed or disabled.
  SelectionState s = transition == SelectionTransition::None ? SelectionState::Normal : state();
  g->tint = s == SelectionState::Pressed ? pressedColor : s == SelectionState::Disabled ? disabledColor : normalColor;
  if (auto* image = dynamic_cast<Image*>(g)) {
    const SpriteRef& swap = s == SelectionState::Pressed ? pressedSprite : disabledSprite;
    // Null clears a sprite left by an earlier state. In the Normal state swap refers to
    // disabledSprite, and the test on s keeps it from being shown.
    image->overrideSprite = s != SelectionState::Normal && swap ? swap.shared() : nullptr;
  }
}

void Selectable::OnPointerDown(Vec2) {
  pressed_ = true;
  RefreshLook();
}

void Selectable::OnPointerUp(Vec2) {
  pressed_ = false;
  RefreshLook();
}

// ---------------------------------------------------------------------------
// Button
// ---------------------------------------------------------------------------
void Button::OnPointerClick() {
  if (IsInteractable()) onClick.Invoke();
}

bool Button::Click() {
  // Returns before raising anything, so the result tells the caller whether the listeners were
  // called.
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// ---------------------------------------------------------------------------
// Slider
// ---------------------------------------------------------------------------
void Slider::Visit(FieldVisitor& v) {
  VisitSelectable(v);
  Field(v, "fillRect", fillRect);
  Field(v, "handleRect", handleRect);
  Field(v, "direction", direction);
  Field(v, "minValue", minValue);
  Field(v, "maxValue", maxValue);
  Field(v, "wholeNumbers", wholeNumbers);
  // The raw field is visited, past the clamp and the event of SetValue; Awake does the clamping.
  Field(v, "value", value_);
}

void Slider::Awake() {
  Selectable::Awake();
  // Clamp reads minValue, maxValue and wholeNumbers, so these must be set by now. No change event
  // is raised here.
  value_ = Clamp(value_);
  UpdateVisuals();
}

float Slider::Clamp(float v) const {
  // The limits may be given in reverse: minValue 10 and maxValue 0 give lo = 0 and hi = 10.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN and both infinities become the low limit, so even plus infinity does not end at the high
  // one.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero. Reversed limits need no special case: from 10 to 0 a value
  // of 7.5 gives -2.5 / -10 = 0.25.
  if (maxValue == minValue) return 0.0f;
  return math::Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamp(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float before = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping, so pushing past an end or moving within one whole step raises
  // nothing. The value and the visuals are already updated when listeners run.
  if (value_ != before) onValueChanged.Raise(value_);
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  if (RectTransform* fill = fillRect.get()) {
    // Only the axis of movement is touched; the anchors of the other axis stay as they were set.
    // At n = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed.
    fill->anchorMin[axis] = reverse ? 1.0f - n : 0.0f;
    fill->anchorMax[axis] = reverse ? 1.0f : n;
  }
  if (RectTransform* handle = handleRect.get()) {
    float at = reverse ? 1.0f - n : n;
    // Equal anchors pin the handle to one point on this axis, so its length does not change with
    // the value.
    handle->anchorMin[axis] = at;
    handle->anchorMax[axis] = at;
  }
}

void Slider::SetFromPointer(Vec2 p) {
  // The area the fill moves in: the fill's parent, else the slider itself.
  const RectTransform* area = nullptr;
  // The fill's own rect changes with the value and cannot serve as a fixed scale, but its parent
  // can.
  if (RectTransform* fill = fillRect.get())
    if (Transform* parent = fill->transform().parent()) area = RectTransform::Of(parent->gameObject());
  if (!area) area = RectTransform::Of(gameObject());
  if (!area) return;
  const UIRect& r = area->screenRect();
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  float len = r.size()[axis];
  // An area without length would divide by zero, so the pointer is ignored.
  if (len <= 0.0f) return;
  // With an area from 100 to 300 pixels, a pointer at 150 gives 0.25, or 0.75 when reversed.
  // Beyond the ends the value is pinned.
  float n = math::Clamp01((p[axis] - r.min[axis]) / len);
  SetNormalizedValue(reverse ? 1.0f - n : n);
}

void Slider::OnPointerDown(Vec2 p) {
  Selectable::OnPointerDown(p);
  // The value jumps to the pointer at the press itself, without waiting for a drag.
  SetFromPointer(p);
}

void Slider::OnDrag(Vec2 p) { SetFromPointer(p); }

}  // namespace updraft
