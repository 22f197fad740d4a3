#pragma once
// A value between minValue and maxValue (0 and 1 unless authored) shown by a
// fill rect that covers that fraction of its parent (and a handle at its end,
// when there is one). Dragging on an interactable slider sets the value.
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace updraft {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable {
  UPDRAFT_COMPONENT(Slider)
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  Event<float> onValueChanged;

  void Visit(FieldVisitor& v) override;
  void Awake() override;

  float value() const { return value_; }
  // Clamps into the range; raises onValueChanged when the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

  void OnPointerDown(Vec2 screenPoint) override;
  void OnDrag(Vec2 screenPoint) override;
  // Puts the fill and handle anchors where the value says.
  void UpdateVisuals();

 private:
  float Clamp(float v) const;
  void SetFromPointer(Vec2 screenPoint);
  float value_ = 0.0f;
};

}  // namespace updraft
