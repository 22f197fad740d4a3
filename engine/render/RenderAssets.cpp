/*
 * Turns the paths written in scene files into shared meshes, materials, textures and models. A
 * mesh path is tried as a built-in primitive first, then as a glTF file, whose merged mesh is
 * handed out. LoadModel looks in the model cache, then among the files PrefetchModels has started
 * to read, and only then reads the file itself. Cache and read-ahead share one key, the path with
 * its extension, so both must spell it alike.
 */
#include "engine/render/RenderAssets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/ReadAhead.h"
#include "engine/io/Resources.h"
#include "engine/render/Primitives.h"

namespace updraft {

namespace {
std::map<std::string, std::shared_ptr<Model>>& Models() {
  static std::map<std::string, std::shared_ptr<Model>> m;
  return m;
}

// Model files being read on other threads (PrefetchModels), keyed by the
// file under the assets with its extension (the cache key).
struct ModelRead {
  std::shared_ptr<Model> model;
  std::vector<std::string> problems;  // logged on the thread that asks for it
};
using Prefetch = ReadAhead<ModelRead>;
Prefetch& Prefetched() {
  static Prefetch p;
  return p;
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
  // A path that names its extension is taken as it stands; otherwise .gltf wins over .glb when
  // both exist. With neither there, .gltf is kept and the check below fails.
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
  std::shared_ptr<Model> model;
  if (auto read = Prefetched().Take(path + ext)) {
    for (const std::string& p : read->problems) Log::Error("{}", p);
    model = std::move(read->model);
    if (model) RenameModel(*model, path);  // named as asked, as a read here names it
  } else {
    model = LoadGltfModel(full, path);
  }
  // A null result is not stored, so asking for the same file again goes past the cache once more.
  if (model) cache[path + ext] = model;
  return model;
}

void MeshLibrary::PrefetchModels(const std::string& directory) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)directory;
#else
  if (!Resources::IsSafePath(directory)) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root(Resources::Root());
  std::vector<std::string> files;
  for (fs::recursive_directory_iterator it(root / directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Made relative to the root with forward slashes, as in Meshes/Balloon.glb, to match the key
    // LoadModel builds.
    std::string file = it->path().lexically_relative(root).generic_string();
    if (!(EndsWith(file, ".gltf") || EndsWith(file, ".glb"))) continue;
    if (Models().count(file) || Prefetched().Has(file)) continue;
    files.push_back(std::move(file));
  }
  if (files.empty()) return;
  std::sort(files.begin(), files.end());
  // One thread for each four files, held between 1 and 4: 3 files give 1, 9 give 2, 40 give 4.
  const size_t threads = std::clamp<size_t>(files.size() / 4, 1, 4);
  for (size_t t = 0; t < threads; ++t) {
    std::vector<std::string> batch;
    // Deals the sorted files out in turn: with 9 files and 2 threads, t = 0 takes 0, 2, 4, 6, 8
    // and t = 1 takes 1, 3, 5, 7.
    for (size_t i = t; i < files.size(); i += threads) batch.push_back(files[i]);
    // No thread to be had: LoadModel reads them itself.
    Prefetched().Start(std::move(batch), [root](const std::string& file, ModelRead& r) {
      r.model = LoadGltfModel((root / file).string(), file, &r.problems);
    });
  }
#endif
}

std::shared_ptr<Mesh> MeshLibrary::Load(const std::string& path) {
  std::string name = path;
  // The prefix is dropped for the primitive lookup alone; LoadModel gets the path as written.
  if (name.rfind("Meshes/", 0) == 0) name = name.substr(7);
  if (auto prim = Primitives::Get(name)) return prim;
  auto model = LoadModel(path);
  return model ? model->merged : nullptr;
}

void MeshLibrary::Clear() {
  Prefetched().Drop();
  Models().clear();
}

// The path is stored before loading and kept when that fails, so the reference still tells what it
// was asked for.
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
