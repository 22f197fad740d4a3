/*
 * Turns PNG and JPEG data into RGBA bytes through stb, and writes RGBA bytes out as PNG. Both
 * decoders pass stb's buffer to one helper, which copies it into the caller's vector and frees it,
 * or fills in the error text. The writer instead logs its failures.
 */
#include "engine/render/ImageIO.h"

#include "engine/core/Log.h"
#include "engine/io/FileSizeSignal.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace updraft {

namespace {
bool Take(unsigned char* px, int w, int h, int& width, int& height, std::vector<uint8_t>& rgba,
          std::string& error) {
  // On failure the size and pixel outputs are left untouched.
  if (!px) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
    return false;
  }
  width = w;
  height = h;
  // Widened to size_t first, so the byte count of a large image does not overflow int.
  rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return true;
}
}  // namespace

bool DecodeImageFile(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba,
                     std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 4 forces RGBA output; `n` only receives the file's own channel count.
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  return Take(px, w, h, width, height, rgba, error);
}

bool DecodeImageMemory(const uint8_t* data, size_t size, int& width, int& height,
                       std::vector<uint8_t>& rgba, std::string& error) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
  return Take(px, w, h, width, height, rgba, error);
}

bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba) {
  // stb gets a bare pointer, so the length is checked here: a 2 by 2 image needs 16 bytes.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    Log::Error("Screenshot: no pixels to write to {}", file);
    return false;
  }
  IgnoreFileSizeSignal();
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
    Log::Error("Screenshot: could not write {}", file);
    return false;
  }
  return true;
}

}  // namespace updraft
