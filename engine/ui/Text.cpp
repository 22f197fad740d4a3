/*
 * Decodes a string, breaks it into lines and turns it into glyph quads. Populate asks Layout for
 * boxes relative to the rect's bottom-left corner, shifts them to the rect and maps them through
 * its frame into the draw list. PreferredWidth measures the same text without wrapping and has a
 * cache of its own. Both caches compare their stored inputs on each call, so the public fields can
 * be changed directly without telling anyone. Both methods measure in the font's base pixels and
 * scale to fontSize afterwards.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/io/Fields.h"
#include "engine/render/RenderContext.h"

namespace updraft {

void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  out.clear();
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    bool ok = extra > 0 && i + static_cast<size_t>(extra) < n;
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. For E2 82 AC that is 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is
    // U+20AC.
    uint32_t cp = ok ? b & (0x3Fu >> extra) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken sequence is still
      // found. E2 82 at the end of a string reads as two U+FFFD.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
}

void Text::Visit(FieldVisitor& v) {
  VisitGraphic(v);
  Field(v, "text", text);
  Field(v, "font", font);
  Field(v, "fontSize", fontSize);
  Field(v, "alignment", alignment);
  Field(v, "wrap", wrap);
  Field(v, "lineSpacing", lineSpacing);
}

// With a context to draw into, the glyphs a text will need are worked out on
// other threads from the moment it is made or set, instead of one by one in
// the first frame that shows it (the home screen's are most of a start-up).
void Text::Awake() {
  Graphic::Awake();
  if (RenderContext::active())
    if (Font* f = ResolvedFont()) f->Prefetch(text);
}

void Text::SetText(std::string t) {
  text = std::move(t);
  if (RenderContext::active())
    if (Font* f = ResolvedFont()) f->Prefetch(text);
}

Font* Text::ResolvedFont() const {
  if (font) return font.get();
  return Font::Default().get();
}

const std::vector<Text::PlacedGlyph>& Text::Layout(Vec2 size) {
  Font* f = ResolvedFont();
  // The string is compared last, so its cost is paid only when everything else matches.
  if (f == cachedFont_ && size == cachedSize_ && fontSize == cachedFontSize_ && lineSpacing == cachedSpacing_ &&
      alignment == cachedAlign_ && wrap == cachedWrap_ && text == cachedText_)
    return glyphs_;
  // The inputs are recorded before the early return below, so an empty result is cached too.
  cachedFont_ = f;
  cachedSize_ = size;
  cachedFontSize_ = fontSize;
  cachedSpacing_ = lineSpacing;
  cachedAlign_ = alignment;
  cachedWrap_ = wrap;
  cachedText_ = text;
  glyphs_.clear();
  lines_.clear();
  if (!f || text.empty() || fontSize <= 0.0f) return glyphs_;

  const float k = fontSize / Font::kBaseSize;
  std::vector<uint32_t> cps;
  DecodeUtf8(text, cps);

  // Pen positions per glyph, in base pixels along its line.
  struct Pen {
    // Points at the font's own glyph while later GetGlyph calls may add others, so the font must
    // not move its glyphs in memory.
    const Glyph* g;
    float x;
  };
  std::vector<Pen> pens;
  std::vector<Line> lines;
  const float maxWidth = wrap ? size.x / k : 1e30f;
  const Glyph& space = f->GetGlyph(' ');

  size_t i = 0;
  // The `<=` gives a text ending in '\n' a last, empty line: "a\n" makes two lines.
  while (i <= cps.size()) {
    // One paragraph: up to '\n' or the end.
    size_t end = i;
    while (end < cps.size() && cps[end] != '\n') ++end;
    Line line;
    line.firstGlyph = pens.size();
    float penX = 0.0f;
    const Glyph* prev = nullptr;
    size_t w = i;
    while (w < end) {
      size_t we = w;
      while (we < end && cps[we] != ' ') ++we;
      // Measure the word.
      float wordW = 0.0f;
      const Glyph* p = nullptr;
      for (size_t c = w; c < we; ++c) {
        const Glyph& g = f->GetGlyph(cps[c]);
        if (p) wordW += f->Kerning(*p, g);
        wordW += g.advance;
        p = &g;
      }
      bool lineHasWords = pens.size() > line.firstGlyph;
      // The first word of a line is placed even when it is too wide, so a long word overflows
      // instead of being split. With a limit of 100, a pen at 70, a space of 10 and a word of 25,
      // 105 exceeds the limit and the word starts a new line.
      if (lineHasWords && penX + space.advance + wordW > maxWidth) {
        line.glyphCount = pens.size() - line.firstGlyph;
        lines.push_back(line);
        line = Line{};
        line.firstGlyph = pens.size();
        penX = 0.0f;
        prev = nullptr;
        lineHasWords = false;
      }
      if (lineHasWords) penX += space.advance, prev = &space;
      for (size_t c = w; c < we; ++c) {
        const Glyph& g = f->GetGlyph(cps[c]);
        if (prev) penX += f->Kerning(*prev, g);
        pens.push_back(Pen{&g, penX});
        line.width = penX + g.advance;
        penX += g.advance;
        prev = &g;
      }
      w = we;
      while (w < end && cps[w] == ' ') ++w;  // runs of spaces fold into one
    }
    line.glyphCount = pens.size() - line.firstGlyph;
    lines.push_back(line);
    i = end + 1;
  }

  const float lineHeight = (f->ascent() - f->descent() + f->lineGap()) * k * lineSpacing;
  // The last line adds no spacing below it: three lines with a glyph height of 50 and a line
  // height of 60 make 50 + 2 * 60 = 170.
  const float blockH = (f->ascent() - f->descent()) * k + lineHeight * static_cast<float>(lines.size() - 1);
  const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // The block's top edge, with y pointing up: in a rect 100 high, a block of 40 starts at 100, 70
  // or 40 for upper, middle and lower.
  float top = row == 0 ? size.y : row == 1 ? (size.y + blockH) * 0.5f : blockH;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& line = lines[li];
    line.width *= k;
    float x0 = col == 0 ? 0.0f : col == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
    float baseline = top - f->ascent() * k - lineHeight * static_cast<float>(li);
    size_t first = glyphs_.size();
    for (size_t gi = line.firstGlyph; gi < line.firstGlyph + line.glyphCount; ++gi) {
      const Pen& pen = pens[gi];
      if (!pen.g->visible) continue;
      Vec2 origin(x0 + pen.x * k, baseline);
      glyphs_.push_back(PlacedGlyph{UIRect{origin + pen.g->min * k, origin + pen.g->max * k}, pen.g->uvMin, pen.g->uvMax});
    }
    // Invisible glyphs got no quad, so the line's range is rewritten from indices into pens to
    // indices into glyphs_.
    line.firstGlyph = first;
    line.glyphCount = glyphs_.size() - first;
  }
  lines_ = std::move(lines);
  return glyphs_;
}

float Text::PreferredWidth() {
  Font* f = ResolvedFont();
  if (f == measuredFont_ && fontSize == measuredFontSize_ && text == measuredText_) return measuredWidth_;
  measuredFont_ = f;
  measuredFontSize_ = fontSize;
  measuredText_ = text;
  measuredWidth_ = 0.0f;
  if (!f || text.empty() || fontSize <= 0.0f) return 0.0f;
  std::vector<uint32_t> cps;
  DecodeUtf8(text, cps);
  // As Layout places a line: runs of spaces fold into one, and a line ends
  // at its last glyph's advance.
  float widest = 0.0f, penX = 0.0f, lineW = 0.0f;
  const Glyph* prev = nullptr;
  bool pendingSpace = false;
  for (uint32_t cp : cps) {
    if (cp == '\n') {
      widest = std::max(widest, lineW);
      penX = lineW = 0.0f;
      prev = nullptr;
      pendingSpace = false;
      continue;
    }
    if (cp == ' ') {
      // A space counts only once another glyph follows it on the line, so leading and trailing
      // spaces add no width.
      pendingSpace = prev != nullptr;
      continue;
    }
    if (pendingSpace) {
      const Glyph& space = f->Metrics(' ');
      penX += space.advance;
      prev = &space;
      pendingSpace = false;
    }
    const Glyph& g = f->Metrics(cp);
    if (prev) penX += f->Kerning(*prev, g);
    lineW = penX + g.advance;
    penX += g.advance;
    prev = &g;
  }
  widest = std::max(widest, lineW);
  measuredWidth_ = widest * fontSize / Font::kBaseSize;
  return measuredWidth_;
}

void Text::Populate(UIDrawList& out, const RectTransform& rt, float alpha) {
  Font* f = ResolvedFont();
  const Color c = DrawColor(alpha);
  // A fully transparent text returns before Layout, so lines() is not refreshed by this call.
  if (!f || c.a <= 0.0f) return;
  const UIRect& r = rt.rect();
  const auto& glyphs = Layout(r.size());
  const UIFrame& fr = rt.frame();
  for (const auto& g : glyphs)
    out.AddQuad(fr.Map(UIRect{r.min + g.box.min, r.min + g.box.max}), g.uvMin, g.uvMax, c, QuadMode::Text,
                f->atlas().get());
}

}  // namespace updraft
