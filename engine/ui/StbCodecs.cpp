/*
 * Compiles the stb libraries into this one translation unit and wraps them in functions that hand
 * results back in std::vector, freeing stb's own buffers after the copy. FontFace keeps a font's
 * bytes together with stb's parsed view of them. Its metric and bitmap methods pass that view
 * straight to stb, so Init must have returned true before they are called.
 */
#include "engine/ui/StbCodecs.h"
#include "engine/io/FileSizeSignal.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cstdlib>

namespace updraft::ui_codec {

bool DecodeImage(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba, std::string& error) {
  int channels = 0;
  // The final 4 makes stb expand or convert to RGBA whatever the file holds; `channels` receives
  // the file's own count, so it must not be used to size the copy below.
  unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = why ? why : "unreadable image";
    return false;
  }
  rgba.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& file, int width, int height, const uint8_t* rgba) {
  IgnoreFileSizeSignal();
  return stbi_write_png(file.c_str(), width, height, 4, rgba, width * 4) != 0;
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
  int outLen = 0;
  unsigned char* packed =
      stbi_zlib_compress(const_cast<unsigned char*>(data), static_cast<int>(size), &outLen, 9);
  std::vector<uint8_t> out;
  if (packed) out.assign(packed, packed + outLen);
  STBIW_FREE(packed);
  return out;
}

// On failure `out` keeps its former contents.
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  int outLen = 0;
  char* raw = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(data), static_cast<int>(size), &outLen);
  if (!raw) return false;
  out.assign(raw, raw + outLen);
  STBI_FREE(raw);
  return true;
}

bool FontFace::Init(std::vector<uint8_t> bytes) {
  // The bytes are stored before parsing because stbtt_fontinfo points into them instead of
  // copying: bytes_ must stay unchanged for as long as info_ is used.
  bytes_ = std::move(bytes);
  auto info = std::make_shared<stbtt_fontinfo>();
  valid_ = false;
  if (bytes_.size() < 12) return false;
  int offset = stbtt_GetFontOffsetForIndex(bytes_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(info.get(), bytes_.data(), offset)) return false;
  info_ = info;
  valid_ = true;
  return true;
}

// The header holds the font info as shared_ptr<void> to stay free of stb types; the pointer still
// deletes it properly, since it was made as a shared_ptr<stbtt_fontinfo>.
static const stbtt_fontinfo* Info(const std::shared_ptr<void>& p) { return static_cast<const stbtt_fontinfo*>(p.get()); }

float FontFace::ScaleForEm(float pixels) const { return stbtt_ScaleForMappingEmToPixels(Info(info_), pixels); }

void FontFace::VMetrics(int& ascent, int& descent, int& lineGap) const {
  stbtt_GetFontVMetrics(Info(info_), &ascent, &descent, &lineGap);
}

int FontFace::GlyphIndex(int codepoint) const { return stbtt_FindGlyphIndex(Info(info_), codepoint); }

void FontFace::HMetrics(int glyph, int& advance, int& leftBearing) const {
  stbtt_GetGlyphHMetrics(Info(info_), glyph, &advance, &leftBearing);
}

int FontFace::Kerning(int glyph1, int glyph2) const { return stbtt_GetGlyphKernAdvance(Info(info_), glyph1, glyph2); }

uint8_t* FontFace::GlyphSdf(int glyph, float scale, int padding, uint8_t onEdge, float pixelDistScale, int& w,
                            int& h, int& xoff, int& yoff) const {
  // Zeroed first because stb returns null for an empty glyph without writing these outputs.
  w = h = xoff = yoff = 0;
  return stbtt_GetGlyphSDF(Info(info_), scale, glyph, padding, onEdge, pixelDistScale, &w, &h, &xoff, &yoff);
}

void FontFace::FreeBitmap(uint8_t* bitmap) {
  if (bitmap) stbtt_FreeSDF(bitmap, nullptr);
}

}  // namespace updraft::ui_codec
