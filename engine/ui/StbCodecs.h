#pragma once
// The UI's private image decoding and font rasterising (stb), compiled once
// with internal linkage so they cannot clash with other modules' copies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace updraft::ui_codec {

// Decodes a PNG/JPEG file to 8-bit RGBA, top row first.
bool DecodeImage(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error);
// Writes RGBA rows (top row first) as a PNG.
bool WritePng(const std::string& file, int width, int height, const uint8_t* rgba);

// zlib streams: Deflate packs bytes, Inflate unpacks them (false when the
// data is not a whole zlib stream).
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size);
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// One TrueType face.
class FontFace {
 public:
  // False when the bytes are not a font stb can read.
  bool Init(std::vector<uint8_t> bytes);
  bool valid() const { return valid_; }
  float ScaleForEm(float pixels) const;
  void VMetrics(int& ascent, int& descent, int& lineGap) const;
  int GlyphIndex(int codepoint) const;
  void HMetrics(int glyph, int& advance, int& leftBearing) const;
  int Kerning(int glyph1, int glyph2) const;
  // A signed-distance bitmap of the glyph (onedge 128); null for empty glyphs.
  // Caller frees with FreeBitmap.
  uint8_t* GlyphSdf(int glyph, float scale, int padding, uint8_t onEdge, float pixelDistScale, int& w, int& h,
                    int& xoff, int& yoff) const;
  static void FreeBitmap(uint8_t* bitmap);

 private:
  std::vector<uint8_t> bytes_;
  std::shared_ptr<void> info_;
  bool valid_ = false;
};

}  // namespace updraft::ui_codec
