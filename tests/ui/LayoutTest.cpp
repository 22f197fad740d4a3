/*
 * Checks where elements land on screen, what quads they draw, and how text is measured, wrapped
 * and rasterised. Tests of elements build a small tree with the fixture's helpers, run
 * ui->Layout() and only then read screen rects or the draw list, since both depend on the resolved
 * layout. Expected values are worked out from a canvas of 1080 x 1920 units with the origin at the
 * bottom left and y pointing up. Tests of fonts need no elements: they compare a font with its own
 * earlier state, or with a second font from the same bytes that reached the same glyphs another
 * way.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "UITestUtil.h"
#include "engine/io/Resources.h"
#include "engine/ui/Font.h"

namespace updraft {
namespace {
using uitest::ExpectRect;

class LayoutTest : public uitest::UIFixture {};

TEST_F(LayoutTest, AnchorsAndScalingAtTwoWindowSizes) {
  // The vectors are the lower anchor, the upper anchor, the position, the size added to the
  // anchored span, and, where given, the pivot.
  auto* stretched = Element("Stretched", nullptr, Vec2(0), Vec2(1), Vec2(0), Vec2(0));
  auto* centre = Box("Centre", nullptr, Vec2(0, 100), Vec2(200, 100));
  // Anchor and pivot are both the top right corner, so a position of -20 and a size of 100 cover
  // the span from 120 to 20 units in from that corner.
  auto* corner = Element("Corner", nullptr, Vec2(1), Vec2(1), Vec2(-20, -20), Vec2(100, 100), Vec2(1));
  // Stretched inside the centre box, inset 10 units on every side.
  auto* inset = Element("Inset", &centre->gameObject(), Vec2(0), Vec2(1), Vec2(0), Vec2(-20, -20));
  // Match 0 scales by the width ratio, match 1 by the height ratio, and values between blend them
  // by powers. For 1280 x 720 the ratios are 1.185 and 0.375, so match 0.5 gives the square root
  // of 0.444, which is 0.667.
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  } cases[] = {
      {{1080, 1920}, 0.5f, 1.0f},
      {{540, 960}, 0.5f, 0.5f},
      {{1280, 720}, 0.0f, 1280.0f / 1080.0f},
      {{1280, 720}, 1.0f, 720.0f / 1920.0f},
      {{1280, 720}, 0.5f, std::sqrt(1280.0f / 1080.0f * 720.0f / 1920.0f)},
  };
  for (const auto& c : cases) {
    // The same elements are laid out again for each case, so a value left over from the previous
    // size or match would show up here.
    ui->SetScreenSize(c.screen);
    canvas->matchWidthOrHeight = c.match;
    ui->Layout();
    const float s = c.scale;
    std::string what = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y) + " match " + std::to_string(c.match);
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-4) << what;
    ExpectRect(stretched->screenRect(), Vec2(0), c.screen, what + " stretched");
    // At 540 x 960 the scale is 0.5, so the middle is (270, 480) + (0, 50) = (270, 530) and the
    // box reaches 50 by 25 pixels to each side of it.
    Vec2 mid = c.screen * 0.5f + Vec2(0, 100) * s;
    ExpectRect(centre->screenRect(), mid - Vec2(100, 50) * s, mid + Vec2(100, 50) * s, what + " centre");
    ExpectRect(corner->screenRect(), c.screen - Vec2(120) * s, c.screen - Vec2(20) * s, what + " corner");
    // A size of -20 on stretched anchors takes 10 units off each side, so the half extents shrink
    // from 100 x 50 to 90 x 40.
    ExpectRect(inset->screenRect(), mid - Vec2(90, 40) * s, mid + Vec2(90, 40) * s, what + " inset");
  }
}

TEST_F(LayoutTest, OffsetsAndSizeDeltaDescribeTheSameRect) {
  // The anchors span the bottom edge, so the width follows the parent while the height is fixed.
  auto* rt = Element("Panel", nullptr, Vec2(0, 0), Vec2(1, 0), Vec2(0, 0), Vec2(0, 0), Vec2(0.5f, 0));
  rt->SetOffsetMin(Vec2(40, 30));
  rt->SetOffsetMax(Vec2(-40, 330));
  ui->Layout();
  ExpectRect(rt->screenRect(), Vec2(40, 30), Vec2(1040, 330), "offsets");
  // The size is the upper offset minus the lower one: -40 - 40 = -80 and 330 - 30 = 300. Added to
  // the anchored width of 1080, that gives 1000, from 40 to 1040.
  EXPECT_EQ(rt->sizeDelta, Vec2(-80, 300));
  EXPECT_EQ(rt->offsetMin(), Vec2(40, 30));
  EXPECT_EQ(rt->offsetMax(), Vec2(-40, 330));
}

TEST_F(LayoutTest, LocalScaleShrinksAnElementAndItsChildrenAboutThePivot) {
  auto* popup = Box("Popup", nullptr, Vec2(0), Vec2(400, 400));
  auto* child = Element("Child", &popup->gameObject(), Vec2(1), Vec2(1), Vec2(0), Vec2(100, 100), Vec2(1));
  popup->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
  ui->Layout();
  const Vec2 c(540, 960);
  // Half of 400 is 200, spread evenly about the pivot in the middle.
  ExpectRect(popup->screenRect(), c - Vec2(100), c + Vec2(100), "popup");
  // The child is pinned to the parent's top right corner, so it follows that corner inwards to
  // +100, and its own 100 units shrink to 50 pixels.
  ExpectRect(child->screenRect(), c + Vec2(50), c + Vec2(100), "child");
}

TEST_F(LayoutTest, ObjectsWithARectTransformJoinTheUILayer) {
  auto* a = Box("A", nullptr, Vec2(0), Vec2(10));
  GameObject* b = scene.CreateObject("B", &root->transform());
  // The layer is set before the RectTransform is added, which shows that a layer chosen by hand is
  // kept, while A, left alone, ends up on layer 5.
  b->layer = 3;
  b->AddComponent<RectTransform>();
  EXPECT_EQ(a->gameObject().layer, 5);
  EXPECT_EQ(b->layer, 3);
}

TEST_F(LayoutTest, DrawsInHierarchyOrderAndBatchesShapesWithText) {
  Image* back = BoxImage("Back", nullptr, Vec2(0), Vec2(600, 600), Color(0, 0, 1, 1));
  Image* front = BoxImage("Front", &back->gameObject(), Vec2(0), Vec2(100, 100), Color(1, 0, 0, 1));
  // Two ways to leave the list of elements: an inactive object and a disabled component. Neither
  // may take up a place in it.
  BoxImage("Hidden", nullptr, Vec2(0), Vec2(50, 50))->gameObject().SetActive(false);
  BoxImage("Off", nullptr, Vec2(0), Vec2(50, 50))->SetEnabled(false);
  auto* label = Box("Label", nullptr, Vec2(0), Vec2(800, 200))->gameObject().AddComponent<Text>();
  label->text = "GO";
  ui->Layout();
  ASSERT_EQ(ui->elements().size(), 3u);
  // A parent comes before its child and siblings keep the order they were made in, so later
  // elements paint over earlier ones.
  EXPECT_EQ(ui->elements()[0].graphic, back);
  EXPECT_EQ(ui->elements()[1].graphic, front);
  EXPECT_EQ(ui->elements()[2].graphic, label);
  const UIDrawList& list = ui->BuildDrawList();
  ASSERT_EQ(list.quadCount(), 4u);  // two shapes and two glyphs
  // Each quad has four vertices, so vertex 0 belongs to the blue back and vertex 4 to the red
  // front.
  EXPECT_EQ(list.vertices[0].b, 255);
  EXPECT_EQ(list.vertices[4].r, 255);
  EXPECT_EQ(list.batches.size(), 1u) << "shapes need no texture and join the text's batch";
}

TEST_F(LayoutTest, ShapesCarryTheirRadiusInPixels) {
  // Half the reference size in both directions, so one unit is half a pixel.
  ui->SetScreenSize(Vec2(540, 960));
  Image* round = BoxImage("Round", nullptr, Vec2(0), Vec2(400, 200));
  round->shape = ImageShape::RoundedRect;
  round->cornerRadius = 40;
  Image* dot = BoxImage("Dot", nullptr, Vec2(0), Vec2(300, 100));
  dot->shape = ImageShape::Circle;
  ui->Layout();
  const UIDrawList& list = ui->BuildDrawList();
  ASSERT_EQ(list.quadCount(), 2u);
  // A radius of 40 units becomes 20 pixels, and a width of 400 units becomes 200 pixels, so half
  // of it is 100.
  EXPECT_FLOAT_EQ(list.vertices[0].radius, 20.0f);
  EXPECT_FLOAT_EQ(list.vertices[0].halfW, 100.0f);
  // The 300 x 100 box is 150 x 50 pixels on screen; half of the shorter side is 25.
  EXPECT_FLOAT_EQ(list.vertices[4].halfW, 25.0f) << "a circle fits the shorter side";
  EXPECT_FLOAT_EQ(list.vertices[4].radius, 25.0f);
}

TEST_F(LayoutTest, NineSlicedSpriteKeepsItsCorners) {
  auto tex = UITexture::FromPixels(64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 255), "panel");
  auto sprite = Sprite::FromTexture(tex);
  // The borders are 16 texels at the sides and 8 at the top and bottom.
  sprite->border = Vec4(16, 8, 16, 8);
  Image* panel = BoxImage("Panel", nullptr, Vec2(0), Vec2(500, 300));
  panel->SetSprite(sprite);
  panel->type = ImageType::Sliced;
  ui->Layout();
  const UIDrawList& list = ui->BuildDrawList();
  // Three columns by three rows, all from one texture, so they share a batch.
  ASSERT_EQ(list.quadCount(), 9u);
  EXPECT_EQ(list.batches.size(), 1u);
  EXPECT_EQ(list.batches[0].texture, tex.get());
  const UIVertex* q = list.vertices.data();
  // Bottom-left corner quad: 16 x 8 units, texture corner (0, 1) to (0.25, 0.875).
  EXPECT_FLOAT_EQ(q[1].x - q[0].x, 16.0f);
  // The vertices go round the quad from the bottom left: 1 is along the bottom, 2 is the opposite
  // corner and 3 is above 0.
  EXPECT_FLOAT_EQ(q[3].y - q[0].y, 8.0f);
  EXPECT_FLOAT_EQ(q[0].u, 0.0f);
  EXPECT_FLOAT_EQ(q[0].v, 1.0f);
  // 16 of 64 texels is 0.25. v runs downwards from 1 at the bottom edge, so 8 of 64 texels gives 1
  // - 0.125 = 0.875.
  EXPECT_FLOAT_EQ(q[2].u, 0.25f);
  EXPECT_FLOAT_EQ(q[2].v, 0.875f);
  // The centre quad stretches over the rest.
  const UIVertex* c = q + 4 * 4;
  // Quad 4 is the middle of the nine; it gets the width of 500 less the two 16 unit corners, 468.
  EXPECT_FLOAT_EQ(c[1].x - c[0].x, 500.0f - 32.0f);
}

TEST_F(LayoutTest, TextWrapsAtTheRectWidthAndAligns) {
  auto* rt = Box("Label", nullptr, Vec2(0), Vec2(420, 400));
  auto* text = rt->gameObject().AddComponent<Text>();
  ASSERT_NE(text->ResolvedFont(), nullptr) << "the game's font ships in assets/Fonts";
  text->fontSize = 60;
  text->text = "COLLECT ALL YOUR COINS\nNOW";
  text->alignment = TextAnchor::UpperCenter;
  ui->Layout();
  // Glyph boxes are in the rect's own space, from 0 to 420 across and 0 to 400 up, and each line
  // points into this list by its first glyph and count.
  const auto& glyphs = text->Layout(rt->rect().size());
  const auto& lines = text->lines();
  // The first paragraph is too wide for 420 units at this size, so it takes at least two lines,
  // and NOW adds one.
  ASSERT_GE(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_LE(l.width, 420.0f + 1e-3f);
  EXPECT_EQ(lines.back().glyphCount, 3u) << "the last paragraph is \"NOW\"";
  // Centred: the last line's glyphs sit around the middle.
  const auto& first = glyphs[lines.back().firstGlyph];
  const auto& last = glyphs[lines.back().firstGlyph + 2];
  // The middle of 420 is 210. The tolerance is there because a glyph's box need not be centred on
  // the room the glyph takes up in the line.
  EXPECT_NEAR((first.box.min.x + last.box.max.x) * 0.5f, 210.0f, 8.0f);
  // Upper: the first line's tops come close to the rect's top.
  EXPECT_GT(glyphs[0].box.max.y, 400.0f - 60.0f * 0.5f);
  EXPECT_LE(glyphs[0].box.max.y, 400.0f + 6.0f);  // padding of the distance field
  // Without wrapping only the written line break still splits the text, which leaves two lines.
  text->wrap = false;
  text->Layout(rt->rect().size());
  EXPECT_EQ(text->lines().size(), 2u);
}

TEST_F(LayoutTest, PreferredWidthIsTheWidestUnwrappedLine) {
  auto* rt = Box("Label", nullptr, Vec2(0), Vec2(4000, 400));
  auto* text = rt->gameObject().AddComponent<Text>();
  ASSERT_NE(text->ResolvedFont(), nullptr);
  text->wrap = false;
  text->fontSize = 80;
  // Each measured without laying out, then against the lines Layout places.
  const char* cases[] = {"1", "10", "111", "ST", "  LEVEL   12  ", "A\nWIDER LINE\nB", "WAVE"};
  // The texts cover single glyphs, repeated digits, spaces at both ends and in runs, and a widest
  // line that is neither first nor last.
  for (const char* c : cases) {
    text->text = c;
    const float measured = text->PreferredWidth();
    text->Layout(rt->rect().size());
    float widest = 0.0f;
    for (const auto& l : text->lines()) widest = std::max(widest, l.width);
    EXPECT_NEAR(measured, widest, 1e-3f) << '"' << c << '"';
    EXPECT_GT(measured, 0.0f) << c;
  }
  text->text = "10";
  // Only the font size changes between the two measurements, so a width remembered for the text
  // alone would fail here.
  const float at80 = text->PreferredWidth();
  text->fontSize = 40;
  EXPECT_NEAR(text->PreferredWidth(), at80 * 0.5f, 1e-3f) << "a new size is measured afresh";
  text->text = "";
  EXPECT_EQ(text->PreferredWidth(), 0.0f);
}

// Measuring needs advances only: nothing is rasterised into the atlas until
// a glyph is drawn, and the drawn glyph keeps the advance it was measured by.
TEST_F(LayoutTest, MeasuringRasterisesNoGlyph) {
  auto font = Font::FromFile(Resources::Root() + "/Fonts/Comfortaa-Bold.ttf", "Fonts/Comfortaa-Bold");
  ASSERT_NE(font, nullptr);
  const uint32_t before = font->atlas()->version;
  const Glyph& measured = font->Metrics('W');
  // Copied out, because measured is a reference into the font and GetGlyph may change what it
  // refers to.
  const float advance = measured.advance;
  EXPECT_GT(advance, 0.0f);
  EXPECT_FALSE(measured.rasterised);
  EXPECT_EQ(font->atlas()->version, before) << "measuring wrote into the atlas";
  const Glyph& drawn = font->GetGlyph('W');
  EXPECT_TRUE(drawn.rasterised);
  EXPECT_TRUE(drawn.visible);
  EXPECT_EQ(drawn.advance, advance);
  // The version counts up when the atlas is written, which makes it the witness for both halves of
  // this test.
  EXPECT_GT(font->atlas()->version, before) << "the drawn glyph is in the atlas";
  const uint32_t after = font->atlas()->version;
  font->GetGlyph('W');
  EXPECT_EQ(font->atlas()->version, after) << "a glyph is rasterised once";
}

// Glyphs worked out ahead on other threads land in the atlas as if each had
// been rasterised when first asked for: same atlas bytes, same glyphs, in
// whatever order the texts then ask for them, prefetched or not.
std::vector<uint8_t> ReadFile(const std::string& path) {
  // A missing file gives an empty vector. The unnamed namespace keeps this function apart from the
  // one of the same name in the other test file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(LayoutTest, PrefetchedGlyphsFillTheAtlasAsOnDemandOnes) {
  const std::string path = Resources::Root() + "/Fonts/Comfortaa-Bold.ttf";
  struct Case {
    const char* prefetch;  // texts prefetched, one Prefetch call each ('|' between)
    const char* asked;     // then asked for, in this order
  };
  const Case cases[] = {
      {"UPDRAFT|LEVEL 1|TAP TO START", "UPDRAFT LEVEL 1 TAP TO START"},
      {"$ 52|SPEED", "SPEED $ 52 BOOST"},           // some asked for were never prefetched
      {"OFFLINE EARNINGS|x7°", "x"},                // most prefetched are never asked for
      {"AAAA|AAAA", "A"},                           // the same glyph prefetched twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefetch);
    // From the font's bytes alone: no fields worked out ahead (GlyphFieldsTest).
    auto ahead = Font::FromBytes(ReadFile(path), "Fonts/Comfortaa-Bold");
    // The yardstick: the same bytes, but nothing prefetched.
    auto onDemand = Font::FromBytes(ReadFile(path), "Fonts/Comfortaa-Bold");
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(onDemand, nullptr);
    std::string texts = c.prefetch;
    // Cuts the text at each bar. With "AAAA|AAAA", nine bytes long, the first bar is at 4 and
    // start becomes 5; the next search finds none and is clamped to 9, so start becomes 10 and the
    // loop ends after the last piece.
    for (size_t start = 0; start <= texts.size();) {
      size_t bar = std::min(texts.find('|', start), texts.size());
      ahead->Prefetch(texts.substr(start, bar - start));
      start = bar + 1;
    }
    std::vector<uint32_t> cps;
    DecodeUtf8(c.asked, cps);
    for (uint32_t cp : cps) {
      const Glyph& a = ahead->GetGlyph(cp);
      const Glyph& b = onDemand->GetGlyph(cp);
      EXPECT_EQ(a.visible, b.visible) << cp;
      EXPECT_EQ(a.min, b.min) << cp;
      EXPECT_EQ(a.max, b.max) << cp;
      EXPECT_EQ(a.uvMin, b.uvMin) << cp;
      EXPECT_EQ(a.uvMax, b.uvMax) << cp;
    }
    // Equal versions mean that prefetching alone wrote nothing: in the row that asks only for "x",
    // the other prefetched glyphs must not have reached the atlas.
    EXPECT_EQ(ahead->atlas()->version, onDemand->atlas()->version);
    EXPECT_TRUE(ahead->atlas()->pixels == onDemand->atlas()->pixels) << "atlas bytes differ";
  }
}

// A placing line as the race screens author it: a big number, beside it a
// suffix stacked over a caption.
TEST_F(LayoutTest, TextRowCentresItsChildrenByTheirTextWidths) {
  // Centred on the 1080 x 1920 canvas, the row covers 90 to 990 across and 860 to 1060 up.
  auto* row = Box("Row", nullptr, Vec2(0), Vec2(900, 200));
  auto* line = row->gameObject().AddComponent<TextRow>();
  line->spacing = 20;
  line->alignment = 0.5f;
  // The authored width of 80 is only a placeholder; the row replaces it with the width of the
  // text.
  auto* numberRt = Element("Number", &row->gameObject(), Vec2(0), Vec2(0, 1), Vec2(0), Vec2(80, 0));
  auto* number = numberRt->gameObject().AddComponent<Text>();
  number->fontSize = 200;
  number->wrap = false;
  // Has no text of its own, so its width comes from the wider of the two texts beneath it.
  auto* suffixRt = Element("Suffix", &row->gameObject(), Vec2(0), Vec2(0, 1), Vec2(0), Vec2(100, 0));
  auto* initials = Element("Initials", &suffixRt->gameObject(), Vec2(0, 0.5f), Vec2(1), Vec2(0), Vec2(0))
                       ->gameObject().AddComponent<Text>();
  initials->fontSize = 90;
  initials->text = "ST";
  auto* caption = Element("Caption", &suffixRt->gameObject(), Vec2(0), Vec2(1, 0.5f), Vec2(0), Vec2(0))
                      ->gameObject().AddComponent<Text>();
  caption->fontSize = 50;
  caption->text = "PLACE";
  // Its 300 units would throw off each position below if an inactive child were counted.
  auto* hidden = Element("Hidden", &row->gameObject(), Vec2(0), Vec2(0, 1), Vec2(0), Vec2(300, 0));
  hidden->gameObject().SetActive(false);
  // With no text in it or under it, the badge keeps its authored width of 60.
  auto* badge = Element("Badge", &row->gameObject(), Vec2(0), Vec2(0, 1), Vec2(0), Vec2(60, 0));

  const float left = 540.0f - 450.0f;
  for (const char* n : {"1", "10", "111"}) {
    number->text = n;
    ui->Layout();
    const float wn = number->PreferredWidth();
    const float ws = std::max(initials->PreferredWidth(), caption->PreferredWidth());
    // Three visible children with two gaps of 20 between them.
    const float total = wn + 20 + ws + 20 + 60;
    EXPECT_NEAR(line->contentWidth(), total, 1e-2f) << n;
    // Half of the spare room goes to the left. A total of 600 would leave 300 over and start the
    // number at 90 + 150 = 240.
    const float x0 = left + (900.0f - total) * 0.5f;
    ExpectRect(numberRt->screenRect(), Vec2(x0, 860), Vec2(x0 + wn, 1060), std::string(n) + " number");
    ExpectRect(suffixRt->screenRect(), Vec2(x0 + wn + 20, 860), Vec2(x0 + wn + 20 + ws, 1060), std::string(n) + " suffix");
    ExpectRect(badge->screenRect(), Vec2(x0 + wn + ws + 40, 860), Vec2(x0 + total, 1060), std::string(n) + " badge");
  }
  // Flush left and right, and a child that takes no room once switched off.
  badge->gameObject().SetActive(false);
  // The number still reads "111" from the last round, so one measurement serves both alignments.
  const float wn = number->PreferredWidth();
  line->alignment = 0.0f;
  ui->Layout();
  EXPECT_NEAR(numberRt->screenRect().min.x, left, 1e-2f);
  line->alignment = 1.0f;
  ui->Layout();
  // With the badge off, the suffix is the last child and so the one that touches the right edge.
  EXPECT_NEAR(suffixRt->screenRect().max.x, left + 900.0f, 1e-2f);
  // The badge takes its gap with it: one gap of 20 is left and not two.
  EXPECT_NEAR(line->contentWidth(), wn + 20 + std::max(initials->PreferredWidth(), caption->PreferredWidth()), 1e-2f);
}

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
  std::vector<uint32_t> out;
  // One sequence of each length from one to four bytes, then 0xFF, which can't occur in UTF-8 and
  // becomes a single U+FFFD. For C3 A9 the payload bits are 3 and 0x29, and 3 * 64 + 41 = 233,
  // which is 0xE9.
  DecodeUtf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80\xFF", out);
  EXPECT_EQ(out, (std::vector<uint32_t>{'A', 0xE9, 0x20AC, 0x1F680, 0xFFFD}));
}

}  // namespace
}  // namespace updraft
