#pragma once
// Meshes, materials, textures and models named by path in scene files.
//
// Mesh paths: "Meshes/Cube" and the other built-in primitive names (see
// Primitives.h), or a glTF file "Meshes/Balloon.gltf" / "Meshes/Balloon.glb"
// (the extension may be left off when the file exists). Materials are JSON
// assets ("Materials/Ground"), textures PNG files ("Textures/Grid").
#include <memory>
#include <string>

#include "engine/io/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"

namespace updraft {

class MeshLibrary {
 public:
  // The mesh at `path`, shared and cached; null (logged) when nothing is there.
  static std::shared_ptr<Mesh> Load(const std::string& path);
  // The model file at `path`, cached; null (logged) when missing or invalid.
  static std::shared_ptr<Model> LoadModel(const std::string& path);
  // Starts reading every model file under `directory` (and its folders) on
  // a few threads of their own, so that a later LoadModel of one finds it
  // read (waiting for it if need be), with the same names, and its problems logged
  // then, as if it had read it then. A start calls it before opening its
  // window, which then takes the reading's time. Without threads: nothing.
  static void PrefetchModels(const std::string& directory);
  // Forgets every model (waiting for reads under way).
  static void Clear();
};

template <class T>
class AssetRef : public AssetRefBase {
 public:
  AssetRef() = default;
  explicit AssetRef(std::shared_ptr<T> asset) : asset_(std::move(asset)) {}
  T* get() const { return asset_.get(); }
  const std::shared_ptr<T>& shared() const { return asset_; }
  T* operator->() const { return asset_.get(); }
  explicit operator bool() const { return asset_ != nullptr; }
  // Points at an asset made in code; the path is left empty.
  void Set(std::shared_ptr<T> asset, std::string path = {}) {
    asset_ = std::move(asset);
    path_ = std::move(path);
  }
  void CopyFrom(const AssetRefBase& other) override {
    auto& o = static_cast<const AssetRef&>(other);
    asset_ = o.asset_;
    path_ = o.path_;
  }

 protected:
  std::shared_ptr<T> asset_;
};

class MeshRef : public AssetRef<Mesh> {
 public:
  using AssetRef::AssetRef;
  bool SetPath(const std::string& path) override;
};

class MaterialRef : public AssetRef<Material> {
 public:
  using AssetRef::AssetRef;
  bool SetPath(const std::string& path) override;
};

class TextureRef : public AssetRef<Texture> {
 public:
  using AssetRef::AssetRef;
  bool SetPath(const std::string& path) override;
};

class ModelRef : public AssetRef<Model> {
 public:
  using AssetRef::AssetRef;
  bool SetPath(const std::string& path) override;
};

}  // namespace updraft
