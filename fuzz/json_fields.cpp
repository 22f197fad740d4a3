// The JSON reader and the authored records it fills: any text, read as each
// of the game's settings records at every depth a settings file nests them.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/io/JsonFields.h"
#include "game/level/LevelData.h"
#include "game/level/LevelSettings.h"
#include "game/progression/RewardData.h"
#include "game/progression/UpgradeData.h"
#include "game/progression/UpgradeViewData.h"

using namespace updraft;

namespace {
template <class Record>
void ReadAs(const Json& j) {
  Record record;
  FromJson(j, record, "fuzz");
  Json back = ToJson(record);
  back.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ReadEvery(const Json& j) {
  ReadAs<game::LevelData>(j);
  ReadAs<game::LevelSettingsData>(j);
  ReadAs<game::UpgradeData>(j);
  ReadAs<game::RewardData>(j);
  ReadAs<game::UpgradeViewData>(j);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrepareOnce();
  Json j;
  if (!ParseJson(std::string(reinterpret_cast<const char*>(data), size), j, "fuzz")) return 0;
  ReadEvery(j);
  if (j.is_object() && j.contains("data")) {
    ReadEvery(j["data"]);
    if (j["data"].is_object() && j["data"].contains("data")) ReadEvery(j["data"]["data"]);
  }
  return 0;
}
