#pragma once
// The root of a screen-space UI: its rect is the whole screen, measured in
// canvas units of a portrait reference resolution (1080 x 1920). The scale
// from units to pixels blends matching the width and matching the height:
//   scale = (screenW / refW)^(1 - match) * (screenH / refH)^match
// so match 0 keeps the reference width across the screen, 1 the height.
// Canvases draw in ascending sortingOrder, then in the order they were enabled.
#include "engine/anim/AnimatedProperty.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft {

class RectTransform;

class Canvas : public Component {
  UPDRAFT_COMPONENT(Canvas)
 public:
  Vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static float ScaleFor(Vec2 screen, Vec2 reference, float match);
  // Units-to-pixels scale of the last layout.
  float scaleFactor() const { return scale_; }
  RectTransform& rectTransform() const;

 private:
  friend class UISystem;
  float scale_ = 1.0f;
  uint64_t enableOrder_ = 0;
};

// Fades a UI element together with everything below it, and can take the
// whole group out of hit testing or interaction. "alpha" is animatable; a
// group faded out completely is neither drawn nor hit.
class CanvasGroup : public Component, public AnimatedFloats {
  UPDRAFT_COMPONENT(CanvasGroup)
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  float* AnimatedFloat(std::string_view name) override { return name == "alpha" ? &alpha : nullptr; }
};

}  // namespace updraft
