/*
 * Loads fonts and keeps their glyphs as distance fields in one atlas texture per font. FromFile
 * reads the bytes, FromBytes sets up the face and its metrics, and a matching fields file beside
 * the font supplies glyphs worked out earlier. Entry caches index and advance; GetGlyph adds the
 * picture through Rasterise, which takes the field from a prefetch batch or from Sdf and packs it
 * into the atlas. The glyph cache and the atlas are changed without a lock, so one thread must own
 * them; workers just compute fields.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/ReadAhead.h"
#include "engine/io/Resources.h"
#include "engine/ui/Text.h"

namespace updraft {
namespace {

constexpr const char* kDefaultFont = "Fonts/Comfortaa-Bold";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// The flag tells a search that failed from one not made yet, so a missing font is looked for and
// logged once until the state is reset.
struct DefaultFontState {
  std::shared_ptr<Font> font;
  bool tried = false;
};
DefaultFontState& DefaultState() {
  static DefaultFontState s;
  return s;
}
// Font files read on another thread (PrefetchFiles), by full path.
struct FontRead {
  std::shared_ptr<Font> font;
  std::vector<std::string> problems;  // logged on the thread that asks for it
};
ReadAhead<FontRead>& Prefetched() {
  static ReadAhead<FontRead> r;
  return r;
}
StaticReset reset_([] {
  Prefetched().Drop();
  DefaultState() = {};
});

// With a list the line is kept for the asking thread to log; without one it is logged at once.
void Problem(std::vector<std::string>* problems, std::string line) {
  if (problems) problems->push_back(std::move(line));
  else Log::Error("{}", line);
}

bool ReadBytes(const std::string& file, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Mixes in each byte by xor and multiply, wrapping modulo 2^64. The results are stored in fields
// files, so a change to either constant makes existing files be rejected.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A .fields file: this header, then `count` glyph records, then the fields'
// rows, glyph after glyph, as one zlib stream.
constexpr char kFieldsMagic[8] = {'U', 'D', 'G', 'F', 'I', 'E', 'L', 'D'};
constexpr uint32_t kFieldsVersion = 1;
constexpr uint8_t kOnEdge = 128;
// Copied to and from the file as raw memory, so the order and sizes of the members are the file
// format. A change to them needs a new kFieldsVersion.
struct FieldsHeader {
  char magic[8];
  uint32_t version;
  uint32_t fontBytes;
  uint64_t fontHash;
  float baseSize;
  int32_t padding;
  int32_t onEdge;
  float distanceScale;
  uint32_t count;
  uint32_t packedBytes;
  uint64_t pixelsHash;  // of the unpacked rows
};
// Also stored raw. It holds no offset: a glyph's rows start after the w * h bytes of all records
// before it.
struct FieldRecord {
  int32_t glyph, w, h, xoff, yoff;
};
// Over kPadding pixels this adds up to 128, the same as kOnEdge.
float DistanceScale() { return 128.0f / Font::kPadding; }

}  // namespace

bool Font::WriteFields(const std::string& file, const std::vector<uint32_t>& codepoints) const {
  std::vector<FieldRecord> records;
  std::vector<uint8_t> pixels;
  std::vector<int> done;
  for (uint32_t cp : codepoints) {
    const int index = face_.GlyphIndex(static_cast<int>(cp));
    // Index 0 stands for a character the font lacks. Duplicates are judged by glyph, not by
    // codepoint, because several codepoints can share one glyph.
    if (index == 0 || std::find(done.begin(), done.end(), index) != done.end()) continue;
    done.push_back(index);
    Bitmap b = Sdf(index);
    // A glyph without pixels is stored as 0 x 0, so a later read knows it is empty and does not
    // work it out again.
    records.push_back(FieldRecord{index, b.pixels ? b.w : 0, b.pixels ? b.h : 0, b.xoff, b.yoff});
    if (b.pixels) pixels.insert(pixels.end(), b.pixels, b.pixels + static_cast<size_t>(b.w) * b.h);
    ui_codec::FontFace::FreeBitmap(b.pixels);
  }
  const std::vector<uint8_t> packed = ui_codec::Deflate(pixels.data(), pixels.size());
  // An empty result is a failure only if there was something to pack; a set of empty glyphs is
  // valid.
  if (packed.empty() && !pixels.empty()) return false;
  FieldsHeader h{};
  std::memcpy(h.magic, kFieldsMagic, sizeof h.magic);
  h.version = kFieldsVersion;
  h.fontBytes = fontBytes_;
  h.fontHash = bytesHash_;
  h.baseSize = kBaseSize;
  h.padding = kPadding;
  h.onEdge = kOnEdge;
  h.distanceScale = DistanceScale();
  h.count = static_cast<uint32_t>(records.size());
  h.packedBytes = static_cast<uint32_t>(packed.size());
  h.pixelsHash = Fnv1a(pixels);
  // Through the atomic writer: a tool stopped half-way leaves the old file.
  std::string text(reinterpret_cast<const char*>(&h), sizeof h);
  text.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(FieldRecord));
  text.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  return WriteFileAtomically(file, text);
}

// Checks the whole file before it changes the font. The results are moved in after the last check,
// so a rejected file leaves the font as it was.
bool Font::ReadFields(const std::string& file, std::vector<std::string>* problems) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(file, bytes)) {
    Problem(problems, fmt::format("font \"{}\": cannot read {}; its glyphs are worked out as they are needed", name_, file));
    return false;
  }
  auto reject = [&](const char* why) {
    Problem(problems, fmt::format("font \"{}\": {} {}; its glyphs are worked out as they are needed", name_, file, why));
    return false;
  };
  FieldsHeader h{};
  if (bytes.size() < sizeof h) return reject("is cut short");
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kFieldsMagic, sizeof h.magic) != 0 || h.version != kFieldsVersion)
    return reject("is not a glyph fields file of this version");
  // Glyph indices mean nothing in another font, so size and hash must both match the loaded bytes.
  if (h.fontBytes != fontBytes_ || h.fontHash != bytesHash_) return reject("was made from another font file");
  // Exact comparison of the floats is right here, as the writer stored the same constants bit for
  // bit.
  if (h.baseSize != kBaseSize || h.padding != kPadding || h.onEdge != kOnEdge || h.distanceScale != DistanceScale())
    return reject("was made with other settings");
  const size_t recordBytes = static_cast<size_t>(h.count) * sizeof(FieldRecord);
  // Each subtraction follows a check that it cannot go below zero. A 1000-byte file with 2 records
  // must have 1000 - 56 - 40 = 904 packed bytes.
  if (bytes.size() - sizeof h < recordBytes || bytes.size() - sizeof h - recordBytes != h.packedBytes)
    return reject("is cut short");
  std::vector<FieldRecord> records(h.count);
  if (h.count) std::memcpy(records.data(), bytes.data() + sizeof h, recordBytes);
  std::vector<uint8_t> pixels;
  if (h.packedBytes && !ui_codec::Inflate(bytes.data() + sizeof h + recordBytes, h.packedBytes, pixels))
    return reject("is damaged");
  if (Fnv1a(pixels) != h.pixelsHash) return reject("is damaged");
  std::unordered_map<int, ReadyField> ready;
  size_t at = 0;
  for (const FieldRecord& r : records) {
    if (r.w < 0 || r.h < 0 || r.w > kAtlasSize || r.h > kAtlasSize) return reject("is damaged");
    const size_t n = static_cast<size_t>(r.w) * static_cast<size_t>(r.h);
    // The offset never passes the end of the pixels, so this subtraction cannot wrap.
    if (pixels.size() - at < n) return reject("is damaged");
    // Records of 10 x 12 and 8 x 8 get the offsets 0 and 120. If a glyph is listed twice, the
    // later record wins.
    ready[r.glyph] = ReadyField{at, r.w, r.h, r.xoff, r.yoff};
    at += n;
  }
  // Bytes left over mean that the records and the rows do not belong together.
  if (at != pixels.size()) return reject("is damaged");
  ready_ = std::move(ready);
  readyPixels_ = std::move(pixels);
  return true;
}

std::shared_ptr<Font> Font::FromFile(const std::string& fullPath, const std::string& path,
                                     std::vector<std::string>* problems) {
  // The read-ahead's own call passes a list and must do the reading itself, not ask for the result
  // it is producing.
  if (!problems) {
    if (auto read = Prefetched().Take(fullPath)) {
      // Read under the same name as asked: as a read here would have made it.
      if (!read->font || read->font->name() == path) {
        for (const std::string& p : read->problems) Log::Error("{}", p);
        return std::move(read->font);
      }
    }
  }
  std::vector<uint8_t> bytes;
  if (!ReadBytes(fullPath, bytes)) {
    Problem(problems, fmt::format("{}: cannot read font", fullPath));
    return nullptr;
  }
  auto font = FromBytes(std::move(bytes), path, problems);
  const std::string ext = kFileExtension;
  if (font && fullPath.size() > ext.size() && fullPath.compare(fullPath.size() - ext.size(), ext.size(), ext) == 0) {
    const std::string fields = fullPath.substr(0, fullPath.size() - ext.size()) + kFieldsExtension;
    std::error_code ec;
    // The fields file is optional: a missing one is not reported, and the result of reading it is
    // ignored because the font works without it. The error code keeps a failed lookup from
    // throwing.
    if (std::filesystem::is_regular_file(fields, ec)) font->ReadFields(fields, problems);
  }
  return font;
}

// Reads the fonts of a directory on another thread, fields files included, for FromFile to collect
// by full path. Web builds without threads skip this.
void Font::PrefetchFiles(const std::string& directory) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)directory;
#else
  std::vector<std::string> files;
  std::unordered_map<std::string, std::string> names;  // full path -> the font's name
  for (const std::string& name : Resources::List(directory, kFileExtension)) {
    std::string path = directory.empty() ? name : directory + "/" + name;
    std::string full = Resources::FullPath(path, kFileExtension);
    if (Prefetched().Has(full) || names.count(full)) continue;
    // The key is copied here, so full can still be moved on the next line.
    names.emplace(full, std::move(path));
    files.push_back(std::move(full));
  }
  if (files.empty()) return;
  // One thread for them all (a game has a font or two). No thread to be
  // had: FromFile reads them itself.
  Prefetched().Start(std::move(files), [names = std::move(names)](const std::string& full, FontRead& r) {
    r.font = FromFile(full, names.at(full), &r.problems);
  });
#endif
}

void Font::DropPrefetched() { Prefetched().Drop(); }

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, const std::string& name,
                                      std::vector<std::string>* problems) {
  auto f = std::make_shared<Font>();
  f->name_ = name;
  // Hash and size must be taken before Init, which is handed the bytes.
  f->bytesHash_ = Fnv1a(bytes);
  f->fontBytes_ = static_cast<uint32_t>(bytes.size());
  if (!f->face_.Init(std::move(bytes))) {
    Problem(problems, fmt::format("font \"{}\" is not a TrueType font that can be read", name));
    return nullptr;
  }
  // Turns font units into pixels at kBaseSize. Advances, kerning and line metrics are all in these
  // pixels.
  f->scale_ = f->face_.ScaleForEm(kBaseSize);
  int a = 0, d = 0, g = 0;
  f->face_.VMetrics(a, d, g);
  f->ascent_ = static_cast<float>(a) * f->scale_;
  f->descent_ = static_cast<float>(d) * f->scale_;
  f->lineGap_ = static_cast<float>(g) * f->scale_;
  // One byte per pixel. Rasterise copies rows straight into the pixels, so they must have their
  // full size from the start.
  f->atlas_ = UITexture::FromPixels(kAtlasSize, kAtlasSize, 1, {}, "font atlas " + name);
  return f;
}

std::shared_ptr<Font> Font::Default() {
  auto& s = DefaultState();
  if (s.tried) return s.font;
  // Set before the search, so a failure is not tried again at every call.
  s.tried = true;
  if (Resources::Exists(kDefaultFont, kFileExtension)) s.font = Resources::Load<Font>(kDefaultFont);
  if (!s.font) {
    std::vector<uint8_t> bytes;
    // Goes through FromBytes, so no fields file is looked for and the glyphs are worked out on
    // demand.
    if (ReadBytes(kSystemFont, bytes)) s.font = FromBytes(std::move(bytes), kSystemFont);
  }
  if (!s.font) Log::Error("no UI font: neither {} nor {} can be read; texts are not drawn", kDefaultFont, kSystemFont);
  return s.font;
}

// Packs glyphs on shelves: left to right, with each shelf as high as its tallest glyph. One free
// pixel is left between neighbours, so after a glyph 10 wide at x = 1 the next starts at x = 12.
// Space is not given back.
bool Font::Place(int w, int h, int& x, int& y) {
  if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  // Not final for the font: a lower glyph may still fit on this shelf later.
  if (shelfY_ + h + 1 > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

// Finds or makes the cache entry, in a flat array for ASCII and a map for the rest. Only index and
// advance are filled in, so measuring text costs no rasterising.
Glyph& Font::Entry(uint32_t codepoint) {
  Glyph* slot = nullptr;
  if (codepoint < 128) {
    if (asciiReady_[codepoint]) return ascii_[codepoint];
    slot = &ascii_[codepoint];
    asciiReady_[codepoint] = true;
  } else {
    auto it = others_.find(codepoint);
    if (it != others_.end()) return it->second;
    slot = &others_[codepoint];
  }
  Glyph& g = *slot;
  g.index = face_.GlyphIndex(static_cast<int>(codepoint));
  int adv = 0, lsb = 0;
  face_.HMetrics(g.index, adv, lsb);
  g.advance = static_cast<float>(adv) * scale_;
  return g;
}

const Glyph& Font::Metrics(uint32_t codepoint) { return Entry(codepoint); }

const Glyph& Font::GetGlyph(uint32_t codepoint) {
  Glyph& g = Entry(codepoint);
  if (!g.rasterised) Rasterise(g);
  return g;
}

Font::~Font() {
  // The workers use this font, so they must finish before its members go. Fields that were claimed
  // have a null pointer here; the others are freed.
  for (auto& b : prefetch_) {
    if (b->done.valid()) b->done.wait();
    for (const Bitmap& f : b->fields) ui_codec::FontFace::FreeBitmap(f.pixels);
  }
}

// Gives a field the caller must free. Worker threads run this while the font is in use, so it
// changes no member, and ReadFields must not replace ready_ while a batch is running.
Font::Bitmap Font::Sdf(int glyphIndex) const {
  Bitmap b;
  if (auto it = ready_.find(glyphIndex); it != ready_.end()) {
    const ReadyField& r = it->second;
    b.w = r.w;
    b.h = r.h;
    b.xoff = r.xoff;
    b.yoff = r.yoff;
    const size_t n = static_cast<size_t>(r.w) * static_cast<size_t>(r.h);
    if (n == 0) return b;
    // Owned as GlyphSdf's are: freed with FreeBitmap.
    b.pixels = static_cast<uint8_t*>(std::malloc(n));
    // If malloc fails the pixels stay null, and Rasterise treats the glyph as empty.
    if (b.pixels) std::memcpy(b.pixels, readyPixels_.data() + r.offset, n);
    return b;
  }
  b.pixels = face_.GlyphSdf(glyphIndex, scale_, kPadding, kOnEdge, DistanceScale(), b.w, b.h, b.xoff, b.yoff);
  return b;
}

// Starts work on the fields of a text's glyphs before they are drawn. The cache entries are made
// here on the calling thread, and Rasterise later collects each field through pending_.
void Font::Prefetch(const std::string& utf8) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)utf8;
#else
  std::vector<uint32_t> cps;
  DecodeUtf8(utf8, cps);
  std::vector<int> wanted;
  for (uint32_t cp : cps) {
    const Glyph& g = Entry(cp);
    // Leaves out glyphs already drawn, already under way or merely to be copied from a fields
    // file, and repeats within this text.
    if (!g.rasterised && !pending_.count(g.index) && !ready_.count(g.index) &&
        std::find(wanted.begin(), wanted.end(), g.index) == wanted.end())
      wanted.push_back(g.index);
  }
  if (wanted.empty()) return;
  // A thread for every eight or so glyphs, four at most.
  const size_t threads = std::clamp<size_t>(wanted.size() / 8, 1, 4);
  for (size_t t = 0; t < threads; ++t) {
    auto b = std::make_unique<PrefetchBatch>();
    // Glyphs are dealt out in turn: with 2 threads the first takes 0, 2, 4 and the second 1, 3, 5.
    for (size_t i = t; i < wanted.size(); i += threads) {
      // The size before the push is the slot this glyph is about to take.
      pending_[wanted[i]] = {b.get(), b->glyphs.size()};
      b->glyphs.push_back(wanted[i]);
    }
    // Sized before the thread starts, so the worker fills fixed slots and the vector does not move
    // under it.
    b->fields.resize(b->glyphs.size());
    PrefetchBatch* batch = b.get();
    try {
      b->done = std::async(std::launch::async, [this, batch] {
        for (size_t i = 0; i < batch->glyphs.size(); ++i) batch->fields[i] = Sdf(batch->glyphs[i]);
      });
    } catch (const std::system_error&) {
      // No thread to be had: GetGlyph works them out itself.
      for (int index : b->glyphs) pending_.erase(index);
      continue;
    }
    // Kept until the font is destroyed. Moving the pointer leaves the batch where it is, so
    // pending_ and the worker can go on using its address.
    prefetch_.push_back(std::move(b));
  }
#endif
}

void Font::Rasterise(Glyph& g) {
  // Set first, so that the early returns count as done too and an empty or left-out glyph is not
  // tried at every use.
  g.rasterised = true;
  Bitmap field;
  if (auto it = pending_.find(g.index); it != pending_.end()) {
    // The pair is copied out, so it outlives the erase below.
    auto [batch, at] = it->second;
    pending_.erase(it);
    // Waits for the whole batch, not just for this glyph.
    batch->done.wait();
    field = batch->fields[at];
    batch->fields[at].pixels = nullptr;  // ours now
  } else {
    field = Sdf(g.index);
  }
  uint8_t* sdf = field.pixels;
  const int w = field.w, h = field.h, xoff = field.xoff, yoff = field.yoff;
  if (!sdf || w <= 0 || h <= 0) {
    ui_codec::FontFace::FreeBitmap(sdf);
    return;  // a space or an empty glyph: advance only
  }
  int x = 0, y = 0;
  if (!Place(w, h, x, y)) {
    // Logged once per font. The glyph keeps its advance, so the text leaves a gap where it would
    // be.
    if (!full_) Log::Error("font \"{}\": glyph atlas is full; further glyphs are left out", name_);
    full_ = true;
    ui_codec::FontFace::FreeBitmap(sdf);
    return;
  }
  auto& px = atlas_->pixels;
  // Copied row by row, since a row of the atlas is longer than one of the glyph.
  for (int row = 0; row < h; ++row)
    std::memcpy(&px[static_cast<size_t>(y + row) * kAtlasSize + static_cast<size_t>(x)], sdf + row * w,
                static_cast<size_t>(w));
  ui_codec::FontFace::FreeBitmap(sdf);
  // The pixels were changed in place, so the version is raised to show it.
  ++atlas_->version;
  // Bitmap rows run downward from (xoff, yoff) relative to the pen; flip to y up.
  g.min = Vec2(static_cast<float>(xoff), static_cast<float>(-(yoff + h)));
  // With yoff = -30 and h = 40 the glyph reaches from y = -10, below the baseline, up to y = 30.
  g.max = Vec2(static_cast<float>(xoff + w), static_cast<float>(-yoff));
  const float inv = 1.0f / kAtlasSize;
  // Pairs with the bottom-left corner, so it takes the lower edge of the bitmap at y + h; v
  // therefore falls from uvMin to uvMax.
  g.uvMin = Vec2(static_cast<float>(x) * inv, static_cast<float>(y + h) * inv);
  g.uvMax = Vec2(static_cast<float>(x + w) * inv, static_cast<float>(y) * inv);
  g.visible = true;
}

// The order matters: a is the left glyph and b the one after it.
float Font::Kerning(const Glyph& a, const Glyph& b) const {
  return static_cast<float>(face_.Kerning(a.index, b.index)) * scale_;
}

bool FontRef::SetPath(const std::string& path) {
  // The path is kept even if loading fails, so the reference still names the font that was asked
  // for. An empty path clears the reference and counts as success.
  path_ = path;
  font_.reset();
  if (path.empty()) return true;
  font_ = Resources::Load<Font>(path);
  if (!font_) {
    Log::Error("font \"{}\" could not be loaded; the default face is used", path);
    return false;
  }
  return true;
}

void FontRef::CopyFrom(const AssetRefBase& other) {
  // The cast is unchecked, so other must be a FontRef. The copy shares the loaded font and does
  // not load it again.
  const auto& o = static_cast<const FontRef&>(other);
  path_ = o.path_;
  font_ = o.font_;
}

void FontRef::Set(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  // The font's name serves as its path; setting null clears both.
  path_ = font_ ? font_->name() : std::string();
}

}  // namespace updraft
