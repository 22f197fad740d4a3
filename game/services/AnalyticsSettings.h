#pragma once
// Where analytics go: "Settings/Analytics Settings". With no endpoint (the
// default) events stay in the local queue and nothing leaves the machine.
#include <string>

#include "game/records/DataAsset.h"

namespace updraft::game {

struct AnalyticsSettingsData {
  std::string endpoint;         // http(s) URL that takes event batches; empty: none
  int32_t batchSize = 50;       // events a request
  float retrySeconds = 2.0f;    // first wait after a failed upload, doubled each time
  float maxRetrySeconds = 300.0f;

  void Visit(FieldVisitor& v) {
    Field(v, "endpoint", endpoint);
    Field(v, "batchSize", batchSize);
    Field(v, "retrySeconds", retrySeconds);
    Field(v, "maxRetrySeconds", maxRetrySeconds);
  }
};

class AnalyticsSettingsDataAsset : public SettingsAsset<AnalyticsSettingsDataAsset, AnalyticsSettingsData> {
 public:
  static constexpr const char* kAssetType = "AnalyticsSettingsDataAsset";
  static constexpr const char* directory = "Settings";
  static constexpr const char* assetName = "Analytics Settings";
};

}  // namespace updraft::game
