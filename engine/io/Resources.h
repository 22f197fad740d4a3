#pragma once
// Authored assets by "directory/name" under the assets root.
//
// A JSON asset is a file "<directory>/<name>.json" holding
//   {"type": "<asset type>", "data": { ...fields... }}
// and names other assets by path. Asset classes say how they load:
//   JSON assets:  static constexpr const char* kAssetType;
//                 static std::shared_ptr<T> FromAsset(const Json& data, const std::string& path);
//   other files:  static constexpr const char* kFileExtension;   (".png", ".ttf", ...)
//                 static std::shared_ptr<T> FromFile(const std::string& fullPath, const std::string& path);
// A missing file returns null. A malformed file is logged with its name and
// the position of the error and returns null. Loaded assets are cached by
// path until released.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/io/JsonFields.h"

namespace updraft {

struct AssetDocument {
  std::string type;
  Json data;
  std::string file;  // full path, for log lines
};

template <class T>
concept JsonAsset = requires(const Json& j, const std::string& p) {
  { T::kAssetType } -> std::convertible_to<const char*>;
  { T::FromAsset(j, p) } -> std::same_as<std::shared_ptr<T>>;
};
template <class T>
concept FileAsset = requires(const std::string& p) {
  { T::kFileExtension } -> std::convertible_to<const char*>;
  { T::FromFile(p, p) } -> std::same_as<std::shared_ptr<T>>;
};

template <class T>
struct AsyncLoad {
  bool isDone = false;
  std::shared_ptr<T> asset;
};

class Resources {
 public:
  // The folder assets are read from: UPDRAFT_ASSETS, else the build's copy,
  // else the source tree's.
  static void SetRoot(std::string dir);
  static const std::string& Root();
  static std::string FullPath(const std::string& path, const std::string& extension);
  // Asset paths stay inside the assets folder: no absolute paths and no
  // ".." parts. Loads of other paths are refused (logged) and read as missing.
  static bool IsSafePath(const std::string& path);
  static bool Exists(const std::string& path, const std::string& extension = ".json");

  // Reads and checks a JSON asset's envelope; logs and returns nothing on error.
  static std::optional<AssetDocument> ReadDocument(const std::string& path, bool logMissing = true);
  // Names (without extension) of the files in a directory with this
  // extension, sorted by byte order of the name: LoadAll's order.
  static std::vector<std::string> List(const std::string& directory, const std::string& extension = ".json");

  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    if (auto cached = Cached(typeid(T), path)) return std::static_pointer_cast<T>(cached);
    std::shared_ptr<T> asset;
    if constexpr (JsonAsset<T>) {
      auto doc = ReadDocument(path);
      if (!doc) return nullptr;
      if (doc->type != T::kAssetType) {
        LogWrongType(*doc, T::kAssetType);
        return nullptr;
      }
      asset = T::FromAsset(doc->data, path);
    } else {
      static_assert(FileAsset<T>, "asset types declare kAssetType/FromAsset or kFileExtension/FromFile");
      if (!CheckPath(path)) return nullptr;
      std::string full = FullPath(path, T::kFileExtension);
      if (!FileExists(full)) return nullptr;
      asset = T::FromFile(full, path);
    }
    if (asset) Store(typeid(T), path, asset);
    return asset;
  }

  // Every asset of type T in a directory, in List order; files of other
  // types are skipped.
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(const std::string& directory) {
    std::vector<std::shared_ptr<T>> out;
    std::string ext;
    if constexpr (JsonAsset<T>) ext = ".json";
    else ext = T::kFileExtension;
    for (const auto& name : List(directory, ext)) {
      std::string path = directory + "/" + name;
      if (auto cached = Cached(typeid(T), path)) {
        out.push_back(std::static_pointer_cast<T>(cached));
        continue;
      }
      std::shared_ptr<T> asset;
      if constexpr (JsonAsset<T>) {
        auto doc = ReadDocument(path, false);
        if (!doc || doc->type != T::kAssetType) continue;
        asset = T::FromAsset(doc->data, path);
      } else {
        asset = T::FromFile(FullPath(path, ext), path);
      }
      if (!asset) continue;
      Store(typeid(T), path, asset);
      out.push_back(asset);
    }
    return out;
  }

  // Completes on the main thread at the start of a later tick.
  template <class T>
  static std::shared_ptr<AsyncLoad<T>> LoadAsync(const std::string& path,
                                                 std::function<void(std::shared_ptr<T>)> done = nullptr) {
    auto op = std::make_shared<AsyncLoad<T>>();
    Queue([op, path, done] {
      op->asset = Load<T>(path);
      op->isDone = true;
      if (done) done(op->asset);
    });
    return op;
  }

  // Runs the loads queued before this call (the scene calls it each tick).
  static void CompletePending();
  static size_t PendingCount();
  static void Release(const std::string& path);
  static void ReleaseAll();

  // Reads and parses JSON assets on other threads, ahead of their use: each
  // path a document ("Scenes/Main") or a folder, whose documents are all
  // read, sub-folders too. ReadDocument takes a document from them once,
  // waiting for its thread if need be; a file that does not read or parse
  // is read again when asked for, and what is wrong with it logged then, as
  // without reading ahead. Nothing happens without threads.
  static void PrefetchDocuments(const std::vector<std::string>& paths);
  // Waits for reads under way and drops what was never asked for.
  static void DropPrefetched();

 private:
  static std::shared_ptr<void> Cached(std::type_index type, const std::string& path);
  static void Store(std::type_index type, const std::string& path, std::shared_ptr<void> asset);
  static void Queue(std::function<void()> work);
  static bool FileExists(const std::string& full);
  static bool CheckPath(const std::string& path);  // IsSafePath, logged
  static void LogWrongType(const AssetDocument& doc, const char* expected);
};

// Reads a whole file; false when it cannot be read.
bool ReadTextFile(const std::string& fullPath, std::string& out);

}  // namespace updraft
