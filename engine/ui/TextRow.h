#pragma once
// Lays its children out side by side on one line, each as wide as it needs:
// a child with a text takes the width of its text, a child without one the
// width of the widest text directly under it (a suffix stacked over a
// caption), and a child with no texts at all keeps its authored width. The
// line sits in the row's rect by `alignment` (0 left, 0.5 centred, 1 right),
// children `spacing` units apart; inactive children take no room. Heights and
// vertical positions stay as authored, so a smaller text beside a big one can
// sit on its own baseline ("1" "ST").
//
// The row is arranged during the UI's layout, before its children are laid
// out, so a text changed this frame is placed by its new width.
#include "engine/core/Component.h"

namespace updraft {

class RectTransform;

class TextRow : public Component {
  UPDRAFT_COMPONENT(TextRow)
 public:
  float spacing = 0.0f;
  float alignment = 0.5f;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  // Places the children in a row of `width` units.
  void Arrange(float width);
  // The width the children take together (after the last Arrange).
  float contentWidth() const { return contentWidth_; }

 private:
  float contentWidth_ = 0.0f;
};

}  // namespace updraft
