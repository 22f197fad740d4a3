#pragma once
// PNG/JPEG decoding and PNG writing (stb), kept in one file so the image
// code is compiled once.
#include <cstdint>
#include <string>
#include <vector>

namespace updraft {

// Decodes to 8-bit RGBA, top row first. False with `error` set on failure.
bool DecodeImageFile(const std::string& file, int& width, int& height, std::vector<uint8_t>& rgba,
                     std::string& error);
bool DecodeImageMemory(const uint8_t* data, size_t size, int& width, int& height,
                       std::vector<uint8_t>& rgba, std::string& error);
// Writes 8-bit RGBA rows (top row first) as a PNG. False (logged) on failure.
bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace updraft
