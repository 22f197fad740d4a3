#pragma once
// An authored asset field of a known type: holds the path and the loaded
// asset. An empty path means "none"; a path that fails to load is logged and
// leaves the field empty.
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/io/Fields.h"
#include "engine/io/Resources.h"

namespace updraft {

template <class T>
class TypedAssetRef : public AssetRefBase {
 public:
  TypedAssetRef() = default;
  explicit TypedAssetRef(const std::string& path) { SetPath(path); }

  bool SetPath(const std::string& path) override {
    path_ = path;
    asset_.reset();
    if (path.empty()) return true;
    asset_ = Resources::Load<T>(path);
    if (!asset_) {
      Log::Error("asset \"{}\" could not be loaded", path);
      return false;
    }
    return true;
  }
  void CopyFrom(const AssetRefBase& other) override {
    const auto& o = static_cast<const TypedAssetRef&>(other);
    path_ = o.path_;
    asset_ = o.asset_;
  }
  // Sets an asset made in code (no file behind it).
  void Set(std::shared_ptr<T> asset, std::string path = {}) {
    asset_ = std::move(asset);
    path_ = std::move(path);
  }

  T* get() const { return asset_.get(); }
  T* operator->() const { return asset_.get(); }
  const std::shared_ptr<T>& shared() const { return asset_; }
  explicit operator bool() const { return asset_ != nullptr; }

 private:
  std::shared_ptr<T> asset_;
};

}  // namespace updraft
