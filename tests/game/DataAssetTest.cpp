/*
 * Writes small JSON assets to a scratch area, loads them as typed records, and checks the values,
 * the log lines and the releases. The typed shortcuts such as GetData and LoadAll know their own
 * path, while the shared DataAsset functions are told the directory and name. A file has to be
 * written before the load that reads it, and a LogCapture opened before the call whose lines it
 * counts. A release observer notes which assets are let go and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/Log.h"
#include "game/level/LevelData.h"
#include "game/level/LevelSettings.h"
#include "game/records/DataAsset.h"
#include "game/progression/RewardData.h"
#include "game/progression/UpgradeData.h"
#include "game/progression/UpgradeViewData.h"

namespace updraft::game {
namespace {

using testing::GameTest;
using testing::ScratchAssets;

class DataAssetTest : public GameTest {
 protected:
  void TearDown() override {
    // The observer is static and the tests' lambdas hold local vectors by reference, so one left
    // in place would write to a dead vector later.
    DataAsset::SetReleaseObserver(nullptr);
    GameTest::TearDown();
  }
  ScratchAssets assets;
};

TEST_F(DataAssetTest, GetDataCopiesTheAuthoredRecordAndReleasesTheAsset) {
  assets.Write("Settings/Upgrade Settings", "UpgradeDataAsset",
               R"({"data": {"speed": [{"cost": 0, "value": 20}, {"cost": 60, "value": 21.5}],
                            "offlineEarning": [{"cost": 0, "minSecondsTime": 60, "maxSecondsTime": 600,
                                                "goldPerMinute": 2}]}})");
  std::vector<std::string> released;
  DataAsset::SetReleaseObserver([&](const SettingsAssetBase& a) { released.push_back(a.path); });
  // The record comes back by value, so it can be read after the asset itself has been released.
  UpgradeData data = UpgradeDataAsset::GetData();
  ASSERT_EQ(data.speed.size(), 2u);
  EXPECT_EQ(data.speed[1].cost, 60);
  EXPECT_FLOAT_EQ(data.speed[1].value, 21.5f);
  // The file names no boost list; a missing key leaves the field empty and does not fail the load.
  EXPECT_TRUE(data.boost.empty());
  ASSERT_EQ(data.offlineEarning.size(), 1u);
  EXPECT_FLOAT_EQ(data.offlineEarning[0].maxSecondsTime, 600.0f);
  // One entry: GetData both loads the asset and lets it go, with no Unload by the caller.
  EXPECT_EQ(released, std::vector<std::string>{"Settings/Upgrade Settings"});
}

TEST_F(DataAssetTest, MissingAssetGivesTheEmptyRecordSilently) {
  // This test writes no files, so all three loads below miss.
  LogCapture logs;
  LevelSettingsData settings = LevelSettingsDataAsset::GetData();
  UpgradeViewData view = UpgradeViewAsset::GetData();
  RewardData reward = RewardDataAsset::GetData();
  EXPECT_EQ(settings.lastLevelsCount, 0);
  EXPECT_EQ(settings.PlayerCount(), 0);
  // The empty record holds zeros, not workable defaults, so a caller has to cope with a landing
  // distance of 0.
  EXPECT_FLOAT_EQ(settings.gameplaySettings.landingDistance, 0.0f);
  EXPECT_FALSE(settings.gameplayModels.airstipModel);
  EXPECT_TRUE(view.speed.label.empty());
  EXPECT_EQ(view.boost.labelColor, Color(0, 0, 0, 0));
  EXPECT_TRUE(view.offlineEarnings.background.empty());
  EXPECT_FLOAT_EQ(reward.levelValueMultiplier, 0.0f);
  EXPECT_TRUE(reward.landingRewards.empty());
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(DataAssetTest, LoggedLoadWritesTheResultLine) {
  assets.Write("Settings/Level Settings", "LevelSettingsDataAsset", R"({"data": {"lastLevelsCount": 2}})");
  struct Case {
    const char* file;
    bool found;
    const char* line;
  };
  const Case cases[] = {
      {"Level Settings", true, "Load asset in path [Settings] with name [Level Settings] => Result [True]"},
      {"Nothing Here", false, "Load asset in path [Settings] with name [Nothing Here] => Result [False]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh capture per case, so that the count of one line starts from zero each time.
    LogCapture logs;
    auto asset = DataAsset::ResourceLoad<LevelSettingsDataAsset>("Settings", c.file, true);
    EXPECT_EQ(asset != nullptr, c.found);
    ASSERT_EQ(logs.Lines().size(), 1u);
    // A failed load is also reported at Info level; only the True or False in the text tells them
    // apart.
    EXPECT_EQ(logs.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(logs.Lines()[0].text, c.line);
  }
  LogCapture quiet;
  EXPECT_NE(DataAsset::ResourceLoad<LevelSettingsDataAsset>("Settings", "Level Settings", false), nullptr);
  EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(DataAssetTest, AssetOfAnotherKindIsNotLoadedAsThisOne) {
  // The path is right but the stored type is another one, and the type decides: the load gives
  // null and GetData the empty record.
  assets.Write("Settings/Level Settings", "UpgradeDataAsset", R"({"data": {}})");
  LogCapture logs;
  EXPECT_EQ(LevelSettingsDataAsset::Load(), nullptr);
  EXPECT_EQ(LevelSettingsDataAsset::GetData().PlayerCount(), 0);
}

TEST_F(DataAssetTest, AsyncLoadAnswersInALaterFrameWithTheLoadLine) {
  assets.Write("Graphics/Upgrade View", "UpgradeViewAsset", R"({"data": {"boost": {"label": "Boost"}}})");
  std::vector<std::string> answers;
  LogCapture logs;
  // The callbacks hold the local answers vector by reference, so they have to run before the test
  // returns; CompletePending sees to that.
  DataAsset::ResourceLoadAsync<UpgradeViewAsset>(
      "Graphics", "Upgrade View",
      [&](std::shared_ptr<UpgradeViewAsset> a) { answers.push_back(a ? a->data.boost.label : "<none>"); }, true);
  DataAsset::ResourceLoadAsync<UpgradeViewAsset>(
      "Graphics", "Missing", [&](std::shared_ptr<UpgradeViewAsset> a) { answers.push_back(a ? "?" : "<none>"); },
      true);
  // A null callback is allowed, and with logging off this load leaves no trace, which is why two
  // lines are expected for three loads.
  DataAsset::ResourceLoadAsync<UpgradeViewAsset>("Graphics", "Upgrade View", nullptr, false);
  EXPECT_TRUE(answers.empty()) << "nothing before the next frame";
  Resources::CompletePending();
  EXPECT_EQ(answers, (std::vector<std::string>{"Boost", "<none>"}));
  EXPECT_TRUE(logs.Contains("Async - Load asset in path [Graphics] with name [Upgrade View] => Result [True]"));
  EXPECT_TRUE(logs.Contains("Async - Load asset in path [Graphics] with name [Missing] => Result [False]"));
  EXPECT_EQ(logs.Lines().size(), 2u);
}

TEST_F(DataAssetTest, LoadAllInAnEmptyDirectoryGivesNothingAndTheErrorLine) {
  assets.MakeDirectory("Level");
  // An asset of another kind does not count, so for LevelDataAsset this directory is as good as
  // empty.
  assets.Write("Level/Not A Level", "UpgradeDataAsset", R"({"data": {}})");
  {
    LogCapture logs;
    auto all = DataAsset::ResourceLoadAllAsset<LevelDataAsset>("Level", true);
    EXPECT_FALSE(all.has_value());
    ASSERT_EQ(logs.Lines().size(), 1u);
    EXPECT_EQ(logs.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(logs.Lines()[0].text, "Don't has loaded assets");
  }
  LogCapture quiet;
  // A directory that does not exist gives the same empty optional, and the false flag silences
  // even the error line.
  EXPECT_FALSE(DataAsset::ResourceLoadAllAsset<LevelDataAsset>("Nowhere", false).has_value());
  EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(DataAssetTest, LoadAllListsTheNamesAndUnloadAllReleasesLastFirst) {
  // Written as 02, 01, 10 so that the sorted order in the log must come from the loading.
  for (const char* name : {"Level 02", "Level 01", "Level 10"})
    assets.Write(std::string("Level/") + name, "LevelDataAsset", R"({"index": 0, "data": {}})");
  LogCapture logs;
  auto all = LevelDataAsset::LoadAll();
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 3u);
  ASSERT_EQ(logs.Lines().size(), 1u);
  // The names share one log entry, each followed by a line break, the last included.
  EXPECT_EQ(logs.Lines()[0].text, "Loading assets\nLevel 01\nLevel 02\nLevel 10\n");

  std::vector<std::string> released;
  DataAsset::SetReleaseObserver([&](const SettingsAssetBase& a) { released.push_back(a.name); });
  LevelDataAsset::Unload(all);
  EXPECT_EQ(released, (std::vector<std::string>{"Level 10", "Level 02", "Level 01"}));

  released.clear();
  // Three ways of having nothing to release: a null asset, an empty optional and an optional
  // holding an empty list.
  DataAsset::ResourceUnload<LevelDataAsset>(nullptr);
  LevelDataAsset::Unload(std::optional<std::vector<std::shared_ptr<LevelDataAsset>>>{});
  LevelDataAsset::Unload(std::optional<std::vector<std::shared_ptr<LevelDataAsset>>>{std::vector<std::shared_ptr<LevelDataAsset>>{}});
  EXPECT_TRUE(released.empty());
}

TEST_F(DataAssetTest, LogResourceLoadAllWithNoAssetsIsAnError) {
  LogCapture logs;
  DataAsset::LogResourceLoadAll<LevelDataAsset>("Level", nullptr);
  std::vector<std::shared_ptr<LevelDataAsset>> none;
  // A pointer to an empty list is treated like a null pointer, which makes the count 2.
  DataAsset::LogResourceLoadAll<LevelDataAsset>("Level", &none);
  EXPECT_EQ(logs.Count("Don't has loaded assets"), 2);
}

TEST_F(DataAssetTest, BrokenAssetIsLoggedAndTreatedAsMissing) {
  // The text stops inside the data object, so it cannot be parsed.
  assets.WriteText("Settings/Level Settings.json", "{\"type\": \"LevelSettingsDataAsset\", \"data\": {");
  LogCapture logs;
  EXPECT_EQ(LevelSettingsDataAsset::GetData().PlayerCount(), 0);
  // Unlike a missing file, which stays silent, a broken one must leave something in the log.
  EXPECT_FALSE(logs.Lines().empty());
}

}  // namespace
}  // namespace updraft::game
