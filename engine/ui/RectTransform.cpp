/*
 * Keeps the stored size and position consistent when a rect is edited by its offsets, and finds or
 * adds the component on an object.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/io/Fields.h"

namespace updraft {

void RectTransform::Visit(FieldVisitor& v) {
  Field(v, "anchorMin", anchorMin);
  Field(v, "anchorMax", anchorMax);
  Field(v, "pivot", pivot);
  Field(v, "sizeDelta", sizeDelta);
  Field(v, "anchoredPosition", anchoredPosition);
}

void RectTransform::Awake() {
  if (gameObject().layer == 0) {
    int ui = Layers::NameToLayer("UI");
    // Falls back to layer 5 when the name lookup gives a negative index.
    gameObject().layer = ui >= 0 ? ui : 5;
  }
}

RectTransform* RectTransform::Of(const GameObject& go) {
  // Compared by type name: cheaper than a cast, and the layout asks often.
  for (auto& c : go.components())
    if (c->TypeName() == kTypeName && !c->IsDestroyed()) return static_cast<RectTransform*>(c.get());
  return nullptr;
}

RectTransform& RectTransform::Ensure(GameObject& go) {
  if (RectTransform* rt = Of(go)) return *rt;
  return *go.AddComponent<RectTransform>();
}

void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  sizeDelta -= d;
  // Moving the position by the pivot's remainder holds offsetMax still. With pivot 0.5, size 100
  // and position 0, changing offsetMin from -50 to -30 gives size 80 and position 10, so offsetMax
  // stays 50.
  anchoredPosition += d * (Vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  sizeDelta += d;
  anchoredPosition += d * pivot;
}

void RectTransform::Stretch() {
  anchorMin = Vec2(0.0f);
  anchorMax = Vec2(1.0f);
  sizeDelta = Vec2(0.0f);
  anchoredPosition = Vec2(0.0f);
}

}  // namespace updraft
