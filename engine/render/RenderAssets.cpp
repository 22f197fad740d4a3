#include "engine/render/RenderAssets.h"

#include <cstring>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"
#include "engine/render/Primitives.h"

namespace updraft {

namespace {
std::map<std::string, std::shared_ptr<Model>>& Models() {
  static std::map<std::string, std::shared_ptr<Model>> m;
  return m;
}
StaticReset reset_([] { MeshLibrary::Clear(); });

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
}  // namespace

std::shared_ptr<Model> MeshLibrary::LoadModel(const std::string& path) {
  auto& cache = Models();
  std::string ext;
  if (EndsWith(path, ".gltf") || EndsWith(path, ".glb")) ext = "";
  else if (Resources::Exists(path, ".gltf")) ext = ".gltf";
  else if (Resources::Exists(path, ".glb")) ext = ".glb";
  else ext = ".gltf";
  if (!Resources::Exists(path, ext)) {
    Log::Error("Mesh or model {} not found", path);
    return nullptr;
  }
  std::string full = Resources::FullPath(path, ext);
  // One model per file, however it is named.
  if (auto it = cache.find(path + ext); it != cache.end()) return it->second;
  auto model = LoadGltfModel(full, path);
  if (model) cache[path + ext] = model;
  return model;
}

std::shared_ptr<Mesh> MeshLibrary::Load(const std::string& path) {
  std::string name = path;
  if (name.rfind("Meshes/", 0) == 0) name = name.substr(7);
  if (auto prim = Primitives::Get(name)) return prim;
  auto model = LoadModel(path);
  return model ? model->merged : nullptr;
}

void MeshLibrary::Clear() { Models().clear(); }

bool MeshRef::SetPath(const std::string& path) {
  path_ = path;
  asset_ = MeshLibrary::Load(path);
  return asset_ != nullptr;
}

bool MaterialRef::SetPath(const std::string& path) {
  path_ = path;
  asset_ = Resources::Load<Material>(path);
  if (!asset_) Log::Error("Material {} not found", path);
  return asset_ != nullptr;
}

bool TextureRef::SetPath(const std::string& path) {
  path_ = path;
  asset_ = Resources::Load<Texture>(path);
  if (!asset_) Log::Error("Texture {} not found", path);
  return asset_ != nullptr;
}

bool ModelRef::SetPath(const std::string& path) {
  path_ = path;
  asset_ = MeshLibrary::LoadModel(path);
  return asset_ != nullptr;
}

}  // namespace updraft
