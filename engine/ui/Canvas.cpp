/*
 * Ties canvases, canvas groups and graphics to the RectTransform of their object. On Awake they
 * store a pointer to themselves there, and on destruction they clear it if it is still their own.
 * A canvas also joins the scene's UISystem while it is enabled.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace updraft {

void Canvas::Visit(FieldVisitor& v) {
  Field(v, "referenceResolution", referenceResolution);
  Field(v, "matchWidthOrHeight", matchWidthOrHeight);
  Field(v, "sortingOrder", sortingOrder);
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
  // A ratio of zero or less has no usable logarithm, so the scale falls back to 1.
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  float m = math::Clamp01(match);
  float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
  // Blending the logarithms gives a weighted geometric mean. A 2160 x 1920 screen against 1080 x
  // 1920 at match 0.5 has lw = 1 and lh = 0, so the scale is 2^0.5, about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

void Canvas::Awake() { RectTransform::Ensure(gameObject()).canvas_ = this; }

void Canvas::OnEnable() {
  auto& ui = gameObject().scene().GetOrAddSystem<UISystem>();
  // Taken anew at each enable, so the order reflects the latest enable and not the creation.
  enableOrder_ = ui.NextOrder();
  ui.Add(this);
}

void Canvas::OnDisable() {
  // Looks the system up without adding one, since there is nothing to leave if the scene has none.
  if (auto* ui = gameObject().scene().GetSystem<UISystem>()) ui->Remove(this);
}

void Canvas::OnDestroy() {
  // Another canvas may have taken the slot since; the comparison keeps that one linked.
  if (RectTransform* rt = RectTransform::Of(gameObject()); rt && rt->canvas_ == this) rt->canvas_ = nullptr;
}

RectTransform& Canvas::rectTransform() const { return RectTransform::Ensure(gameObject()); }

void CanvasGroup::Visit(FieldVisitor& v) {
  Field(v, "alpha", alpha);
  Field(v, "interactable", interactable);
  Field(v, "blocksRaycasts", blocksRaycasts);
}

void CanvasGroup::Awake() { RectTransform::Ensure(gameObject()).group_ = this; }

void CanvasGroup::OnDestroy() {
  if (RectTransform* rt = RectTransform::Of(gameObject()); rt && rt->group_ == this) rt->group_ = nullptr;
}

void Graphic::VisitGraphic(FieldVisitor& v) {
  Field(v, "color", color);
  Field(v, "raycastTarget", raycastTarget);
}

void Graphic::Awake() {
  RectTransform& rt = RectTransform::Ensure(gameObject());
  // The first graphic keeps the slot, whereas for a Canvas or CanvasGroup the last one to wake
  // takes it.
  if (rt.graphic_ && rt.graphic_ != this)
    Log::Error("UI object \"{}\" has more than one graphic; only the first is drawn", gameObject().name);
  else
    rt.graphic_ = this;
}

void Graphic::OnDestroy() {
  if (RectTransform* rt = RectTransform::Of(gameObject()); rt && rt->graphic_ == this) rt->graphic_ = nullptr;
}

RectTransform& Graphic::rectTransform() { return RectTransform::Ensure(gameObject()); }

}  // namespace updraft
