#pragma once
// A text in a TrueType font (the game's face unless another is named), with
// a size in canvas units (the font's em), a colour, one of nine alignments in
// its rect and word wrapping at the rect's width. Lines break at '\n'.
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace updraft {

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

class Text : public Graphic {
  UPDRAFT_COMPONENT(Text)
 public:
  std::string text;
  FontRef font;
  float fontSize = 48.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Populate(UIDrawList& out, const RectTransform& rt, float alpha) override;

  void SetText(std::string t);
  // The face drawn with: `font`, else the default face; null without any.
  Font* ResolvedFont() const;

  struct Line {
    float width = 0.0f;  // canvas units
    size_t firstGlyph = 0, glyphCount = 0;
  };
  struct PlacedGlyph {
    UIRect box;  // canvas units from the rect's bottom-left corner
    Vec2 uvMin, uvMax;
  };
  // The width of the longest line, unwrapped, in canvas units (cached).
  float PreferredWidth();
  // Lays the text out in a rect of `size` units (cached until something changes).
  const std::vector<PlacedGlyph>& Layout(Vec2 size);
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<PlacedGlyph> glyphs_;
  std::vector<Line> lines_;
  // What the cached layout was made from.
  std::string cachedText_;
  const Font* cachedFont_ = nullptr;
  Vec2 cachedSize_{-1.0f};
  float cachedFontSize_ = -1.0f, cachedSpacing_ = -1.0f;
  TextAnchor cachedAlign_ = TextAnchor::UpperLeft;
  bool cachedWrap_ = false;
  // What the preferred width was measured from.
  std::string measuredText_;
  const Font* measuredFont_ = nullptr;
  float measuredFontSize_ = -1.0f, measuredWidth_ = 0.0f;
};

// Decodes UTF-8; malformed bytes read as U+FFFD.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out);

}  // namespace updraft
