#pragma once
// A TrueType font for UI text. Glyphs are rasterised on first use as signed
// distance fields into one atlas texture, so one atlas serves every text size
// crisply. Metrics are in atlas pixels at kBaseSize pixels per em.
//
// Working out a glyph's field is slow (millions of instructions), so a font
// file may come with its fields worked out ahead: "Fonts/NAME.fields" beside
// "Fonts/NAME.ttf", written by updraft-glyph-fields (WriteFields). They are
// taken only when made from these very font bytes with these settings; a
// glyph they lack is worked out as before, and the atlas comes out the same.
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/StbCodecs.h"

namespace updraft {

struct Glyph {
  int index = 0;         // glyph index in the face
  float advance = 0.0f;  // base pixels
  Vec2 min{0.0f}, max{0.0f};  // quad from the pen position on the baseline, y up, base pixels
  Vec2 uvMin{0.0f}, uvMax{0.0f};  // uvMin at the quad's bottom-left corner
  bool visible = false;
  bool rasterised = false;  // min, max, uvs and visible are set (GetGlyph)
};

class Font {
 public:
  static constexpr const char* kFileExtension = ".ttf";
  static constexpr float kBaseSize = 48.0f;
  static constexpr int kPadding = 6;
  static constexpr int kAtlasSize = 1024;
  static constexpr const char* kFieldsExtension = ".fields";

  // With `problems`, what goes wrong is added there instead of logged.
  static std::shared_ptr<Font> FromFile(const std::string& fullPath, const std::string& path,
                                        std::vector<std::string>* problems = nullptr);
  static std::shared_ptr<Font> FromBytes(std::vector<uint8_t> bytes, const std::string& name,
                                         std::vector<std::string>* problems = nullptr);
  // Reads every font file in the assets folder `directory` on another thread
  // (the start-up does while the window opens); FromFile then takes a file's
  // font from there, waiting for it if need be, and logs its problems on the
  // asking thread, as reading it there would. Without threads (the browser
  // build) nothing is read ahead. DropPrefetched forgets what was not taken.
  static void PrefetchFiles(const std::string& directory);
  static void DropPrefetched();
  // The game's face: "Fonts/Comfortaa-Bold", else the system's copy of it.
  // Null (logged once) when neither can be read.
  static std::shared_ptr<Font> Default();

  const std::string& name() const { return name_; }
  // Rasterises on first use; a codepoint the face lacks gives its missing glyph.
  const Glyph& GetGlyph(uint32_t codepoint);
  // Index and advance only, nothing rasterised (measuring a text needs no
  // more; a headless run never draws one).
  const Glyph& Metrics(uint32_t codepoint);
  // Starts working out the distance fields of those of the text's glyphs not
  // yet rasterised on other threads, so that GetGlyph finds them ready (it
  // still fills the atlas in the order it is asked, so the atlas comes out
  // the same). Does nothing where there are no threads (the browser build).
  void Prefetch(const std::string& utf8);
  float Kerning(const Glyph& a, const Glyph& b) const;
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }  // negative
  float lineGap() const { return lineGap_; }
  // How far (in base pixels) the distance field spans from the edge to 0 or 255.
  float distanceRange() const { return static_cast<float>(kPadding); }
  const std::shared_ptr<UITexture>& atlas() const { return atlas_; }

  // Fields worked out ahead: WriteFields writes those of `codepoints` (a
  // codepoint the face lacks is left out); ReadFields takes such a file's,
  // and false (logged, nothing taken) when it is damaged or made from other
  // font bytes or settings. FromFile reads the one beside the font file.
  bool WriteFields(const std::string& file, const std::vector<uint32_t>& codepoints) const;
  bool ReadFields(const std::string& file, std::vector<std::string>* problems = nullptr);
  // Glyphs whose fields were worked out ahead.
  size_t readyFields() const { return ready_.size(); }

 private:
  // The glyph's entry with its index and advance (made on first use).
  Glyph& Entry(uint32_t codepoint);
  bool Place(int w, int h, int& x, int& y);
  void Rasterise(Glyph& g);

  // A distance field as GlyphSdf gives it (pixels freed by its owner).
  struct Bitmap {
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, xoff = 0, yoff = 0;
  };
  Bitmap Sdf(int glyphIndex) const;
  // Glyphs whose fields a thread works out (Prefetch); the thread writes
  // only `fields`, each read once `done` is ready.
  struct PrefetchBatch {
    std::vector<int> glyphs;
    std::vector<Bitmap> fields;
    std::future<void> done;
  };
  std::vector<std::unique_ptr<PrefetchBatch>> prefetch_;
  std::unordered_map<int, std::pair<PrefetchBatch*, size_t>> pending_;  // by glyph index

  // Fields read from a .fields file: where each glyph's rows lie in `readyPixels_`.
  struct ReadyField {
    size_t offset = 0;
    int w = 0, h = 0, xoff = 0, yoff = 0;
  };
  std::unordered_map<int, ReadyField> ready_;  // by glyph index
  std::vector<uint8_t> readyPixels_;
  uint64_t bytesHash_ = 0;  // of the font file's bytes
  uint32_t fontBytes_ = 0;

  std::string name_;
  ui_codec::FontFace face_;
  float scale_ = 1.0f;
  float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
  std::shared_ptr<UITexture> atlas_;
  Glyph ascii_[128];
  bool asciiReady_[128] = {};
  std::unordered_map<uint32_t, Glyph> others_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool full_ = false;

 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();
};

// A font field (a path such as "Fonts/Comfortaa-Regular").
class FontRef : public AssetRefBase {
 public:
  bool SetPath(const std::string& path) override;
  void CopyFrom(const AssetRefBase& other) override;
  void Set(std::shared_ptr<Font> font);
  Font* get() const { return font_.get(); }
  explicit operator bool() const { return font_ != nullptr; }

 private:
  std::shared_ptr<Font> font_;
};

}  // namespace updraft
