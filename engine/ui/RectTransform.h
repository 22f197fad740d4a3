#pragma once
// The rectangle of a UI element, relative to its parent's rectangle:
// the anchors (fractions of the parent rect) give an anchor rect, and the
// offsets from its corners give the element's rect:
//   min = parentMin + parentSize * anchorMin + offsetMin
//   max = parentMin + parentSize * anchorMax + offsetMax
// where offsetMin = anchoredPosition - sizeDelta * pivot and
//       offsetMax = anchoredPosition + sizeDelta * (1 - pivot).
// The object's local scale (x, y) scales the element and everything below it
// about its pivot (the "Enable" animation uses it). Units are canvas units of
// the reference resolution; the canvas maps them to screen pixels.
//
// An object with a rect transform joins the layer "UI" unless it was authored
// on another layer than Default.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace updraft {

class Graphic;
class Selectable;
class CanvasGroup;
class Canvas;
class TextRow;

// Maps an element's local units to screen pixels: screen = offset + p * scale.
struct UIFrame {
  Vec2 offset{0.0f};
  Vec2 scale{1.0f};
  Vec2 Map(Vec2 p) const { return offset + p * scale; }
  UIRect Map(const UIRect& r) const {
    Vec2 a = Map(r.min), b = Map(r.max);
    return UIRect{glm::min(a, b), glm::max(a, b)};
  }
};

class RectTransform : public Component {
  UPDRAFT_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100.0f, 100.0f};
  Vec2 anchoredPosition{0.0f, 0.0f};

  void Visit(FieldVisitor& v) override;
  void Awake() override;

  // The rect transform of an object, or null.
  static RectTransform* Of(const GameObject& go);
  // The rect transform of an object, added when missing.
  static RectTransform& Ensure(GameObject& go);

  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.0f) - pivot); }
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Stretches over the whole parent rect (anchors 0..1, no offsets).
  void Stretch();

  // Results of the last layout (UISystem::Layout):
  // the rect in the parent's units, its pixels on screen, and the mapping of
  // this element's units (children are laid out in them) to the screen.
  const UIRect& rect() const { return rect_; }
  const UIRect& screenRect() const { return screenRect_; }
  const UIFrame& frame() const { return frame_; }
  float groupAlpha() const { return alpha_; }
  bool groupInteractable() const { return interactable_; }
  bool groupBlocksRaycasts() const { return blocks_; }

  // Siblings of this element, registered by their components.
  Graphic* graphic() const { return graphic_; }
  Selectable* selectable() const { return selectable_; }
  CanvasGroup* canvasGroup() const { return group_; }
  Canvas* canvas() const { return canvas_; }
  TextRow* row() const { return row_; }

 private:
  friend class Graphic;
  friend class Selectable;
  friend class CanvasGroup;
  friend class Canvas;
  friend class UISystem;
  friend class TextRow;
  UIRect rect_;
  UIRect screenRect_;
  UIFrame frame_;
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocks_ = true;
  Graphic* graphic_ = nullptr;
  Selectable* selectable_ = nullptr;
  CanvasGroup* group_ = nullptr;
  Canvas* canvas_ = nullptr;
  TextRow* row_ = nullptr;
};

}  // namespace updraft
