/*
 * Measures a row's children and places them from left to right. Awake stores the component in its
 * object's RectTransform, and OnDestroy takes it out again. Arrange first collects the usable
 * children and their total width, then writes their horizontal anchors, pivots, positions and
 * sizes.
 */
#include "engine/ui/TextRow.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/io/Fields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace updraft {

void TextRow::Visit(FieldVisitor& v) {
  Field(v, "spacing", spacing);
  Field(v, "alignment", alignment);
}

void TextRow::Awake() { RectTransform::Ensure(gameObject()).row_ = this; }

void TextRow::OnDestroy() {
  // Clears the link only if it still names this row, so another row that has taken it over stays
  // linked.
  if (RectTransform* rt = RectTransform::Of(gameObject()); rt && rt->row_ == this) rt->row_ = nullptr;
}

namespace {
// A child's width in the row: its text's, else the widest text of its own
// children (a suffix stacked over a caption), else its authored width.
float Width(GameObject& go, float authored) {
  if (Text* text = go.GetComponent<Text>(); text && text->enabled()) return text->PreferredWidth();
  // Starts below zero to tell "no text found" from an empty text, whose width is 0.
  float widest = -1.0f;
  for (Transform* child : go.transform().children()) {
    GameObject& c = child->gameObject();
    if (!c.activeSelf()) continue;
    if (Text* text = c.GetComponent<Text>(); text && text->enabled()) widest = std::max(widest, text->PreferredWidth());
  }
  return widest >= 0.0f ? widest : authored;
}
}  // namespace

void TextRow::Arrange(float width) {
  struct Item {
    RectTransform* rt;
    float width;
  };
  // A row holds at most 16 children; further ones are neither measured nor moved.
  Item items[16];
  size_t count = 0;
  float total = 0.0f;
  for (Transform* child : transform().children()) {
    GameObject& go = child->gameObject();
    RectTransform* rt = RectTransform::Of(go);
    if (!rt || !go.activeSelf() || go.IsDestroyed() || count == std::size(items)) continue;
    const float w = Width(go, rt->sizeDelta.x);
    if (count > 0) total += spacing;
    total += w;
    items[count++] = Item{rt, w};
  }
  contentWidth_ = total;
  // A total of 120 in a width of 200, centred, starts at 40; a total wider than the row starts
  // left of it unless alignment is 0.
  float x = (width - total) * std::clamp(alignment, 0.0f, 1.0f);
  for (size_t i = 0; i < count; ++i) {
    RectTransform& rt = *items[i].rt;
    rt.anchorMin.x = rt.anchorMax.x = 0.0f;
    rt.pivot.x = 0.0f;
    rt.anchoredPosition.x = x;
    rt.sizeDelta.x = items[i].width;
    x += items[i].width + spacing;
  }
}

}  // namespace updraft
