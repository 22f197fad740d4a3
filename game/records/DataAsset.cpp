/*
 * Tells the one registered observer about a release, then passes the asset's path to Resources,
 * unless that path is empty.
 */
#include "game/records/DataAsset.h"

namespace updraft::game {

namespace {
// Built on first use, so it exists even for a caller running during static initialisation.
std::function<void(const SettingsAssetBase&)>& ReleaseObserver() {
  static std::function<void(const SettingsAssetBase&)> observer;
  return observer;
}
}  // namespace

void DataAsset::SetReleaseObserver(std::function<void(const SettingsAssetBase&)> observer) {
  ReleaseObserver() = std::move(observer);
}

void DataAsset::Release(const SettingsAssetBase& asset) {
  if (ReleaseObserver()) ReleaseObserver()(asset);
  if (!asset.path.empty()) Resources::Release(asset.path);
}

}  // namespace updraft::game
