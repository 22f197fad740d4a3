#pragma once
// The loader every settings asset goes through: one asset by directory and
// name, every asset of a kind in a directory, or a load completed in a later
// frame; optional load lines in the log; release of loaded assets.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/records/RecordFields.h"

namespace updraft::game {

// What every loaded settings asset knows about itself.
class SettingsAssetBase {
 public:
  virtual ~SettingsAssetBase() = default;
  // The file name without extension, and "directory/name".
  std::string name;
  std::string path;
};

class DataAsset {
 public:
  template <class T>
  static std::shared_ptr<T> ResourceLoad(const std::string& directory, const std::string& fileName, bool log) {
    std::string path = directory + "/" + fileName;
    std::shared_ptr<T> asset;
    if (Resources::Exists(path)) asset = Resources::Load<T>(path);
    if (log) LogResourceLoad<T>(directory, fileName, asset, false);
    return asset;
  }

  template <class T>
  static void ResourceLoadAsync(const std::string& directory, const std::string& fileName,
                                std::function<void(std::shared_ptr<T>)> callback, bool log) {
    std::string path = directory + "/" + fileName;
    if (!Resources::Exists(path)) {
      // Nothing to read; still answer in a later frame, as a real load would.
      Resources::LoadAsync<NoAsset>(path, [directory, fileName, callback, log](std::shared_ptr<NoAsset>) {
        if (log) LogResourceLoad<T>(directory, fileName, nullptr, true);
        if (callback) callback(nullptr);
      });
      return;
    }
    Resources::LoadAsync<T>(path, [directory, fileName, callback, log](std::shared_ptr<T> asset) {
      if (log) LogResourceLoad<T>(directory, fileName, asset, true);
      if (callback) callback(asset);
    });
  }

  // Nothing (not an empty list) when no asset of the kind is there.
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> ResourceLoadAllAsset(const std::string& directory, bool log) {
    auto assets = Resources::LoadAll<T>(directory);
    if (log) LogResourceLoadAll<T>(directory, &assets);
    if (assets.empty()) return std::nullopt;
    return assets;
  }

  template <class T>
  static void ResourceUnload(const std::shared_ptr<T>& asset) {
    if (!asset) return;
    Release(*asset);
  }

  // Releases the last element first.
  template <class T>
  static void ResourceUnloadAll(const std::vector<std::shared_ptr<T>>* assets) {
    if (!assets || assets->empty()) return;
    for (size_t i = assets->size(); i-- > 0;) ResourceUnload<T>((*assets)[i]);
  }
  template <class T>
  static void ResourceUnloadAll(const std::optional<std::vector<std::shared_ptr<T>>>& assets) {
    ResourceUnloadAll<T>(assets ? &*assets : nullptr);
  }

  template <class T>
  static void LogResourceLoadAll(const std::string& directory, const std::vector<std::shared_ptr<T>>* assets) {
    if (!assets || assets->empty()) {
      Log::Error("Don't has loaded assets");
      return;
    }
    std::string entry = "Loading assets\n";
    for (const auto& a : *assets) {
      entry += a ? a->name : std::string();
      entry += "\n";
    }
    Log::Info(std::string_view(entry));
  }

  // Watches releases (tools and tests); empty to stop.
  static void SetReleaseObserver(std::function<void(const SettingsAssetBase&)> observer);

 private:
  template <class T>
  static void LogResourceLoad(const std::string& directory, const std::string& fileName,
                              const std::shared_ptr<T>& asset, bool isAsync) {
    Log::Info("{}Load asset in path [{}] with name [{}] => Result [{}]", isAsync ? "Async - " : "", directory,
              fileName, asset ? "True" : "False");
  }
  static void Release(const SettingsAssetBase& asset);

  // Stands in for a load of a path that holds nothing.
  // (a file kind no asset uses, so the engine finds nothing and says nothing).
  struct NoAsset {
    static constexpr const char* kFileExtension = ".no-asset";
    static std::shared_ptr<NoAsset> FromFile(const std::string&, const std::string&) { return nullptr; }
  };
};

// The shape of every settings asset: one authored record in `data`, loaded
// from Derived::directory / Derived::assetName.
//   class UpgradeDataAsset : public SettingsAsset<UpgradeDataAsset, UpgradeData> {
//    public:
//     static constexpr const char* kAssetType = "UpgradeDataAsset";
//     static constexpr const char* directory = "Settings";
//     static constexpr const char* assetName = "Upgrade Settings";
//   };
template <class Derived, class Record>
class SettingsAsset : public SettingsAssetBase {
 public:
  Record data{};

  virtual void Visit(FieldVisitor& v) { Field(v, "data", data); }

  static std::shared_ptr<Derived> FromAsset(const Json& json, const std::string& assetPath) {
    auto asset = std::make_shared<Derived>();
    asset->path = assetPath;
    auto slash = assetPath.find_last_of('/');
    asset->name = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
    ReadRecord(json, *asset, assetPath);
    return asset;
  }

  static std::shared_ptr<Derived> Load() {
    return DataAsset::ResourceLoad<Derived>(Derived::directory, Derived::assetName, false);
  }
  static void Unload(const std::shared_ptr<Derived>& asset) { DataAsset::ResourceUnload<Derived>(asset); }

  // A copy of the authored record, or the empty record when the asset is missing.
  static Record GetData() {
    auto asset = Derived::Load();
    if (!asset) return Record{};
    Record copy = asset->data;
    Derived::Unload(asset);
    return copy;
  }
};

}  // namespace updraft::game
