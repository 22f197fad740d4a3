#pragma once
// A sprite named by its asset path ("Textures/Button Green"); the interface
// draws it. An empty path is no sprite.
#include <string>

#include "engine/io/Fields.h"

namespace updraft::game {

class SpriteRef : public AssetRefBase {
 public:
  static constexpr const char* kExtension = ".png";

  SpriteRef() = default;
  SpriteRef(const SpriteRef& other) : AssetRefBase() { path_ = other.path_; }
  SpriteRef& operator=(const SpriteRef& other) {
    path_ = other.path_;
    return *this;
  }

  bool empty() const { return path_.empty(); }
  // Keeps the path; false (logged) when it names no image.
  bool SetPath(const std::string& path) override;
  void CopyFrom(const AssetRefBase& other) override { path_ = other.path(); }
};

}  // namespace updraft::game
