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
#include "engine/io/Resources.h"
#include "engine/render/Primitives.h"

namespace updraft {

namespace {
std::map<std::string, std::shared_ptr<Model>>& Models() {
  static std::map<std::string, std::shared_ptr<Model>> m;
  return m;
}

// Model files being read on other threads (PrefetchModels): each batch is
// one thread's share, its results read only once the thread is done.
struct ModelRead {
  std::string file;  // under the assets, with its extension: the cache key
  std::shared_ptr<Model> model;
  std::vector<std::string> problems;
};
struct ReadBatch {
  std::vector<ModelRead> reads;
  std::future<void> done;
};
struct Prefetch {
  std::vector<std::unique_ptr<ReadBatch>> batches;
  std::map<std::string, std::pair<ReadBatch*, size_t>> pending;  // file -> where its read is
  ~Prefetch() { Drop(); }
  void Drop() {
    for (auto& b : batches)
      if (b->done.valid()) b->done.wait();
    batches.clear();
    pending.clear();
  }
};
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
  Prefetch& pre = Prefetched();
  if (auto it = pre.pending.find(path + ext); it != pre.pending.end()) {
    auto [batch, at] = it->second;
    pre.pending.erase(it);
    batch->done.wait();
    ModelRead& read = batch->reads[at];
    for (const std::string& p : read.problems) Log::Error("{}", p);
    model = std::move(read.model);
    if (model) RenameModel(*model, path);  // named as asked, as a read here names it
  } else {
    model = LoadGltfModel(full, path);
  }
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
    std::string file = it->path().lexically_relative(root).generic_string();
    if (!(EndsWith(file, ".gltf") || EndsWith(file, ".glb"))) continue;
    if (Models().count(file) || Prefetched().pending.count(file)) continue;
    files.push_back(std::move(file));
  }
  if (files.empty()) return;
  std::sort(files.begin(), files.end());
  const size_t threads = std::clamp<size_t>(files.size() / 4, 1, 4);
  for (size_t t = 0; t < threads; ++t) {
    auto b = std::make_unique<ReadBatch>();
    for (size_t i = t; i < files.size(); i += threads) b->reads.push_back(ModelRead{files[i], nullptr, {}});
    ReadBatch* batch = b.get();
    try {
      b->done = std::async(std::launch::async, [batch, root] {
        for (ModelRead& r : batch->reads) r.model = LoadGltfModel((root / r.file).string(), r.file, &r.problems);
      });
    } catch (const std::system_error&) {
      continue;  // no thread to be had: LoadModel reads them itself
    }
    for (size_t i = 0; i < batch->reads.size(); ++i) Prefetched().pending[batch->reads[i].file] = {batch, i};
    Prefetched().batches.push_back(std::move(b));
  }
#endif
}

std::shared_ptr<Mesh> MeshLibrary::Load(const std::string& path) {
  std::string name = path;
  if (name.rfind("Meshes/", 0) == 0) name = name.substr(7);
  if (auto prim = Primitives::Get(name)) return prim;
  auto model = LoadModel(path);
  return model ? model->merged : nullptr;
}

void MeshLibrary::Clear() {
  Prefetched().Drop();
  Models().clear();
}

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
