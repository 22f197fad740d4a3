// Glyph distance fields worked out ahead (Fonts/NAME.fields): the shipped
// files match the shipped fonts, a written file reads back, and a damaged or
// foreign one is logged and left unused.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "UITestUtil.h"
#include "engine/io/Resources.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

namespace updraft {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, because the iterators are then equal from the start.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Asks both fonts for every glyph of `text` and expects the same boxes and
// the same atlas bytes.
void ExpectSameAtlas(Font& a, Font& b, const std::string& text) {
  std::vector<uint32_t> cps;
  DecodeUtf8(text, cps);
  // Both fonts are asked in the same order, one glyph each in turn, so a difference in the atlas
  // places comes from how the glyphs were made and not from when they were asked for.
  for (uint32_t cp : cps) {
    const Glyph& x = a.GetGlyph(cp);
    const Glyph& y = b.GetGlyph(cp);
    EXPECT_EQ(x.visible, y.visible) << cp;
    EXPECT_EQ(x.min, y.min) << cp;
    EXPECT_EQ(x.max, y.max) << cp;
    EXPECT_EQ(x.uvMin, y.uvMin) << cp;
    EXPECT_EQ(x.uvMax, y.uvMax) << cp;
  }
  // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch doesn't print two
  // whole atlases.
  EXPECT_TRUE(a.atlas()->pixels == b.atlas()->pixels) << "atlas bytes differ";
}

// Letters, digits, descenders and punctuation, plus two characters beyond ASCII: the degree sign
// and the middle dot.
const char* kSample = "UPDRAFT LEVEL 1 TAP TO START $ 52 Offline earnings: x7 Nose 12\u00b0 \u00b7 gjq~{|}";

class GlyphFields : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory;
    // TearDown removes it even after a failed ASSERT.
    dir = fs::temp_directory_path() / ("updraft_glyph_fields_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string FontPath(const char* name) { return Resources::Root() + "/Fonts/" + name + ".ttf"; }
  fs::path dir;
};

TEST_F(GlyphFields, TheShippedFieldsAreTheShippedFontsOwn) {
  for (const char* name : {"Comfortaa-Bold", "Comfortaa-Regular"}) {
    SCOPED_TRACE(name);
    // Capturing starts before the font is read, so a complaint about its fields file is caught.
    LogCapture log;
    auto shipped = Font::FromFile(FontPath(name), std::string("Fonts/") + name);
    ASSERT_NE(shipped, nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "a stale Fonts/" << name << ".fields: run updraft-glyph-fields";
    // Printable ASCII runs from 0x20 to 0x7E, which is 95 characters.
    EXPECT_GE(shipped->readyFields(), 95u) << "printable ASCII and more";
    // Made from bytes, the font has no path to find a fields file by, so it starts with no ready
    // fields and serves as the yardstick for the shipped ones.
    auto worked = Font::FromBytes(ReadFile(FontPath(name)), std::string("Fonts/") + name);
    ASSERT_NE(worked, nullptr);
    EXPECT_EQ(worked->readyFields(), 0u);
    ExpectSameAtlas(*shipped, *worked, kSample);
  }
}

TEST_F(GlyphFields, WrittenFieldsReadBackAndGlyphsLeftOutAreWorkedOut) {
  auto writer = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
  ASSERT_NE(writer, nullptr);
  const std::string file = (dir / "Bold.fields").string();
  std::vector<uint32_t> cps;
  DecodeUtf8("UPDRAFT 1 A", cps);  // 'A' twice, a space: one field each glyph
  ASSERT_TRUE(writer->WriteFields(file, cps));
  auto reader = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
  LogCapture log;
  ASSERT_TRUE(reader->ReadFields(file));
  EXPECT_TRUE(log.Lines().empty());
  // Eleven characters are written, but the second space and the second 'A' add nothing: 11 - 2 =
  // 9.
  EXPECT_EQ(reader->readyFields(), 9u) << "U P D R A F T, space, 1";
  auto plain = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
  // O, S, 2, g and j are not in the written file, so this text mixes fields read back with fields
  // worked out on the spot, and the atlas must not show which is which.
  ExpectSameAtlas(*reader, *plain, "TAP TO START UPDRAFT 12 gj");
}

TEST_F(GlyphFields, DamagedOrForeignFieldsAreLoggedAndLeftUnused) {
  auto bold = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
  auto regular = Font::FromBytes(ReadFile(FontPath("Comfortaa-Regular")), "Regular");
  std::vector<uint32_t> cps;
  DecodeUtf8("UPDRAFT", cps);
  const std::string good = (dir / "good.fields").string(), foreign = (dir / "foreign.fields").string();
  ASSERT_TRUE(bold->WriteFields(good, cps));
  ASSERT_TRUE(regular->WriteFields(foreign, cps));
  const std::vector<uint8_t> bytes = ReadFile(good);
  // The cuts and flips below index up to 20 bytes from the start and 10 from the end, so they need
  // a file of some length.
  ASSERT_GT(bytes.size(), 100u);
  auto write = [&](const char* name, std::vector<uint8_t> b) {
    const std::string f = (dir / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return f;
  };
  std::vector<uint8_t> flipped = bytes;
  // Flipping all eight bits is sure to change the byte while the length stays right, so the
  // content itself has to be checked to notice it.
  flipped[bytes.size() - 10] ^= 0xFF;  // inside the packed rows
  std::vector<uint8_t> wrongMagic = bytes;
  wrongMagic[0] = 'X';
  struct Case {
    std::string file;
    const char* why;
  };
  const std::vector<Case> cases = {
      {foreign, "another font file"},
      {write("short.fields", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)), "cut short"},
      {write("cut.fields", std::vector<uint8_t>(bytes.begin(), bytes.end() - 7)), "cut short"},
      {write("magic.fields", wrongMagic), "not a glyph fields file"},
      {write("flipped.fields", flipped), "damaged"},
      {write("empty.fields", {}), "cut short"},
      {(dir / "missing.fields").string(), "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case gets a new font, so nothing taken in by one case can hide a failure in the next.
    auto font = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
    LogCapture log;
    EXPECT_FALSE(font->ReadFields(c.file));
    EXPECT_TRUE(log.ContainsError(c.why));
    // The log must name the file as well as the reason.
    EXPECT_TRUE(log.ContainsError(c.file));
    EXPECT_EQ(font->readyFields(), 0u);
    auto plain = Font::FromBytes(ReadFile(FontPath("Comfortaa-Bold")), "Bold");
    // Refusing the file must leave the font usable, with each glyph worked out as if no file had
    // been offered.
    ExpectSameAtlas(*font, *plain, "UPDRAFT");
  }
}

// Fonts read ahead on another thread are the fonts a read on asking gives,
// and what goes wrong with one is logged when it is asked for, on the asking
// thread, line for line as a read then logs it.
TEST_F(GlyphFields, FontsReadAheadAreTheFontsReadWhenAsked) {
  // The root is shared by all users of Resources, so it is kept here and put back at the end.
  const std::string oldRoot = Resources::Root();
  fs::create_directories(dir / "Fonts");
  auto copy = [&](const std::string& from, const char* to) { fs::copy_file(from, dir / "Fonts" / to); };
  const std::string shipped = oldRoot + "/Fonts/";
  // Four setups: Good has its own fields, Plain has none, Stale has the fields of another font
  // beside it, and Broken is no font.
  copy(shipped + "Comfortaa-Bold.ttf", "Good.ttf");
  copy(shipped + "Comfortaa-Bold.fields", "Good.fields");
  copy(shipped + "Comfortaa-Bold.ttf", "Plain.ttf");
  copy(shipped + "Comfortaa-Bold.ttf", "Stale.ttf");
  copy(shipped + "Comfortaa-Regular.fields", "Stale.fields");
  std::ofstream(dir / "Fonts" / "Broken.ttf") << "not a font at all";
  // From here on the Fonts paths lead to the copies in the temporary directory.
  Resources::SetRoot(dir.string());
  struct Case {
    const char* name;
    const char* askedAs;  // the name FromFile is given
    bool loads;
    // A lower bound when above zero; zero means exactly none, which the loop checks separately.
    size_t readyFields;
  };
  const Case cases[] = {
      {"Broken", "Fonts/Broken", false, 0},
      {"Good", "Fonts/Good", true, 95},
      {"Plain", "Fonts/Plain", true, 0},
      {"Stale", "Fonts/Stale", true, 0},
      {"Good", "Fonts/GoodByAnotherName", true, 95},
  };
  struct Seen {
    std::vector<std::string> lines;
    std::shared_ptr<Font> font;
  };
  auto ask = [&](const Case& c) {
    Seen seen;
    // A capture for each call, so that the lines kept belong to this one font.
    LogCapture log;
    seen.font = Font::FromFile(Resources::FullPath(std::string("Fonts/") + c.name, ".ttf"), c.askedAs);
    for (const LogLine& l : log.Lines()) seen.lines.push_back(l.text);
    return seen;
  };
  std::vector<Seen> onAsking;
  // This round has to come before PrefetchFiles, as it records what plain reading gives and logs.
  for (const Case& c : cases) onAsking.push_back(ask(c));
  Font::PrefetchFiles("Fonts");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.askedAs);
    const Seen ahead = ask(c);
    // Text, count and order of the lines must all agree, and a font that logs nothing must stay
    // silent when read ahead too.
    EXPECT_EQ(ahead.lines, onAsking[i].lines);
    // ASSERT, because the font is dereferenced below.
    ASSERT_EQ(ahead.font != nullptr, c.loads);
    ASSERT_EQ(onAsking[i].font != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_FALSE(ahead.lines.empty()) << "a broken font is logged";
      continue;
    }
    // The file Good is asked for twice under different names, so the name has to come from the
    // asking and not from the file read ahead.
    EXPECT_EQ(ahead.font->name(), c.askedAs);
    EXPECT_GE(ahead.font->readyFields(), c.readyFields);
    EXPECT_EQ(ahead.font->readyFields(), onAsking[i].font->readyFields());
    if (c.readyFields == 0) {
      EXPECT_EQ(ahead.font->readyFields(), 0u);
    }
    ExpectSameAtlas(*ahead.font, *onAsking[i].font, kSample);
  }
  // Index 3 is the Stale row of cases; reordering the table means changing it here.
  EXPECT_TRUE(onAsking[3].lines.size() == 1 && onAsking[3].lines[0].find("another font file") != std::string::npos)
      << "the stale fields are logged";
  // The store of prefetched fonts belongs to no single font object, so it is emptied before the
  // root goes back, to keep these copies out of later tests.
  Font::DropPrefetched();
  Resources::SetRoot(oldRoot);
}

}  // namespace
}  // namespace updraft
