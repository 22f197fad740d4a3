#pragma once
// A 2D RGBA texture. Pixels live on the CPU (so textures load headless); the
// renderer uploads them on first use and again after MarkChanged.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace updraft {

class Texture {
 public:
  static constexpr const char* kFileExtension = ".png";
  // Resources::Load<Texture>("Textures/Checker") reads Textures/Checker.png.
  static std::shared_ptr<Texture> FromFile(const std::string& fullPath, const std::string& path);
  // A texture filled with one colour.
  static std::shared_ptr<Texture> Solid(int width, int height, Color color);

  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGBA, top row first
  bool filterNearest = false;
  bool repeat = true;

  void MarkChanged() { ++version_; }
  uint32_t version() const { return version_; }
  std::unique_ptr<GpuResource> gpu;

 private:
  uint32_t version_ = 1;
};

}  // namespace updraft
