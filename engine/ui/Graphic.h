#pragma once
// Something a UI element draws (an image or a text): a colour, and whether it
// takes part in hit testing (raycastTarget). One graphic per object.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace updraft {

class Graphic : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget = true;

  void Awake() override;
  void OnDestroy() override;
  RectTransform& rectTransform();

  // The look a button or slider gives it now (multiplies the colour).
  Color tint{1.0f};
  // Appends this graphic's quads for the element's screen rect.
  virtual void Populate(UIDrawList& out, const RectTransform& rt, float alpha) = 0;

 protected:
  void VisitGraphic(FieldVisitor& v);
  Color DrawColor(float alpha) const { return Color(color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha); }
};

}  // namespace updraft
