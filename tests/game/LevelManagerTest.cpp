/*
 * Checks how LevelManager loads its catalogue and settings, picks a record for a level number, and
 * how a record draws a node by weight. The manager tests write JSON assets and then call the
 * manager, which loads at the first request and keeps the result in static fields; assets
 * therefore have to be written before that request or followed by a forced reload. A record's
 * levelTime serves as its fingerprint, telling which file was dealt. Tests that count random draws
 * from several candidates seed the generator first, so their counts repeat.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/level/LevelManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;
using testing::ScratchAssets;

class LevelManagerTest : public GameTest {
 protected:
  // A level asset whose levelTime tells which file it came from.
  void WriteLevel(const std::string& file, int index, float levelTime) {
    // The index inside the file places the level in the catalogue. The obstacle range is written
    // too, so that loaded records have one to share.
    assets.Write("Level/" + file, "LevelDataAsset",
                 "{\"index\": " + std::to_string(index) + ", \"data\": {\"levelTime\": " + std::to_string(levelTime) +
                     ", \"obstacleTime\": {\"min\": 1, \"max\": 2}}}");
  }
  void WriteSettings(int lastLevelsCount, int lines) {
    std::string list;
    // Depths run 0, 5, 10 and so on; the number of lines is what PlayerCount reports.
    for (int i = 0; i < lines; ++i) list += (i ? ", " : "") + std::string("{\"depth\": ") + std::to_string(i * 5) + "}";
    assets.Write("Settings/Level Settings", "LevelSettingsDataAsset",
                 "{\"data\": {\"lastLevelsCount\": " + std::to_string(lastLevelsCount) + ", \"gameplayLines\": [" +
                     list + "], \"gameplaySettings\": {\"userLandingIndex\": 1, \"landingDistance\": 80}}}");
  }
  // Which levelTimes GetLevel(level) returns over many calls, and how often.
  std::map<float, int> Draws(int level, int calls = 600) {
    // Floats work as keys because the tests use whole numbers, which are stored exactly.
    std::map<float, int> seen;
    for (int i = 0; i < calls; ++i) ++seen[LevelManager::GetLevel(level).levelTime];
    return seen;
  }
  static std::set<float> Keys(const std::map<float, int>& m) {
    std::set<float> keys;
    for (auto& [k, n] : m) keys.insert(k);
    return keys;
  }
  ScratchAssets assets;
};

TEST_F(LevelManagerTest, LevelsPastTheLastAreDrawnFromTheLastFew) {
  WriteSettings(3, 4);
  // Files 01 to 10 hold indices 0 to 9 with levelTime 0 to 90.
  for (int i = 0; i < 10; ++i) WriteLevel("Level " + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), i, 10.0f * i);
  Random::InitState(7);
  // Level 9 still exists, so it is dealt as it is; the window of three applies from 10 on and
  // covers indices 7, 8 and 9.
  EXPECT_EQ(Keys(Draws(9)), (std::set<float>{90}));
  EXPECT_EQ(Keys(Draws(0)), (std::set<float>{0}));
  for (int level : {10, 11, 500}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Keys(Draws(level)), (std::set<float>{70, 80, 90}));
  }
}

TEST_F(LevelManagerTest, ReuseWindowLargerThanTheCatalogueStartsAtZero) {
  // A window of 8 over 3 levels would begin at 3 - 8 = -5, so its start is held at 0.
  WriteSettings(8, 2);
  for (int i = 0; i < 3; ++i) WriteLevel("Level 0" + std::to_string(i + 1), i, 10.0f * i);
  Random::InitState(3);
  EXPECT_EQ(Keys(Draws(5)), (std::set<float>{0, 10, 20}));
}

TEST_F(LevelManagerTest, NoReuseWindowStillDealsTheLastLevel) {
  // A window of 0 behaves like 1: the last index, 2, is what remains.
  WriteSettings(0, 2);
  for (int i = 0; i < 3; ++i) WriteLevel("Level 0" + std::to_string(i + 1), i, 10.0f * i);
  EXPECT_EQ(Keys(Draws(4, 50)), (std::set<float>{20}));
}

TEST_F(LevelManagerTest, SeveralRecordsForOneIndexAreAlternatives) {
  WriteSettings(2, 2);
  for (int i = 0; i < 6; ++i) WriteLevel("Level 0" + std::to_string(i + 1), i, 10.0f * i);
  // A second file with index 4, so level 4 has two records to choose from.
  WriteLevel("Level 05 B", 4, 41.0f);
  Random::InitState(11);
  auto seen = Draws(4, 2000);
  ASSERT_EQ(Keys(seen), (std::set<float>{40, 41}));
  // The spread of such a share over 2000 draws is about 0.011, so 0.05 leaves ample room.
  EXPECT_NEAR(seen[40] / 2000.0, 0.5, 0.05);
  // In load order: "Level 05" before "Level 05 B".
  ASSERT_TRUE(LevelManager::levels.has_value());
  const auto& list = LevelManager::levels->at(4);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0].levelTime, 40.0f);
  EXPECT_FLOAT_EQ(list[1].levelTime, 41.0f);
}

TEST_F(LevelManagerTest, NoLevelAssetsGiveTheEmptyRecordForEveryNumber) {
  WriteSettings(3, 3);
  LogCapture logs;
  for (int level : {0, 3, 1000}) {
    LevelData data = LevelManager::GetLevel(level);
    EXPECT_EQ(data.randomSeed, 0);
    EXPECT_FLOAT_EQ(data.levelTime, 0.0f);
    EXPECT_TRUE(data.nodes.empty());
    EXPECT_TRUE(data.aiData.rectionDatas.empty());
  }
  EXPECT_FALSE(LevelManager::levels.has_value());
  // Three requests, one message: a failed load isn't tried again at each call.
  EXPECT_EQ(logs.Count("Don't has loaded assets"), 1);
}

TEST_F(LevelManagerTest, GapInIndicesIsReportedAndAMissingKeyGivesTheEmptyRecord) {
  WriteSettings(1, 2);
  WriteLevel("Level 01", 0, 5.0f);
  // Indices 0 and 2 make two keys. Level 1 is below that count, so it is looked up directly and
  // not found.
  WriteLevel("Level 02", 2, 25.0f);
  LogCapture logs;
  EXPECT_FLOAT_EQ(LevelManager::GetLevel(1).levelTime, 0.0f);
  EXPECT_TRUE(logs.ContainsError("index 2"));
}

TEST_F(LevelManagerTest, ReturnedRecordsAreCopiesSharingTheirRanges) {
  WriteSettings(1, 2);
  WriteLevel("Level 01", 0, 5.0f);
  LevelData a = LevelManager::GetLevel(0);
  a.levelTime = 99;
  // The copy holds a pointer to the same range, so this write reaches the catalogue, while the
  // levelTime written above stays in the copy.
  a.obstacleTime->min = 7;
  LevelData b = LevelManager::GetLevel(0);
  EXPECT_FLOAT_EQ(b.levelTime, 5.0f);
  EXPECT_FLOAT_EQ(b.obstacleTime->min, 7.0f) << "ranges are the catalogue's own";
  LevelSettingsData s = LevelManager::Settings();
  s.lastLevelsCount = 40;
  EXPECT_EQ(LevelManager::Settings().lastLevelsCount, 1);
}

TEST_F(LevelManagerTest, InitializeLogsOnceUnlessReloading) {
  WriteSettings(2, 3);
  WriteLevel("Level 01", 0, 5.0f);
  LogCapture logs;
  LevelManager::Initialize(false);
  // Neither this call nor the Settings call loads again, which keeps the message count at 1.
  LevelManager::Initialize(false);
  LevelManager::Settings();
  EXPECT_EQ(logs.Count("Initialize => Level Manager"), 1);
  EXPECT_EQ(LevelManager::Settings().PlayerCount(), 3);
  EXPECT_EQ(LevelManager::Settings().gameplaySettings.userLandingIndex, 1);

  WriteSettings(2, 1);
  WriteLevel("Level 02", 1, 15.0f);
  // The files changed after the first load, so a forced reload is needed to see them: one line
  // instead of three, and a second level.
  LevelManager::Initialize(true);
  EXPECT_EQ(logs.Count("Initialize => Level Manager"), 2);
  EXPECT_EQ(LevelManager::Settings().PlayerCount(), 1);
  EXPECT_FLOAT_EQ(LevelManager::GetLevel(1).levelTime, 15.0f);
  // The list names the files in load order. The first load listed Level 01 alone, so this text
  // occurs once.
  EXPECT_EQ(logs.Count("Loading assets\nLevel 01\nLevel 02\n"), 1);
}

TEST_F(LevelManagerTest, MissingSettingsGiveTheEmptySettings) {
  LevelSettingsData s = LevelManager::Settings();
  EXPECT_EQ(s.PlayerCount(), 0);
  EXPECT_EQ(s.lastLevelsCount, 0);
  EXPECT_FLOAT_EQ(s.gameplaySettings.maxFlyingHeight, 0.0f);
}

class RandomNodeTest : public GameTest {
 protected:
  // The node component lives in the fixture's scene, which outlasts the records made in a test
  // body.
  std::shared_ptr<LevelNodeData> Entry(float weight, const char* name) {
    auto e = std::make_shared<LevelNodeData>();
    e->drawWeight = weight;
    e->node = scene.CreateObject(name)->AddComponent<LevelNode>();
    return e;
  }
  Scene scene;
};

TEST_F(RandomNodeTest, DrawsByWeight) {
  LevelData level;
  // The null entry is passed over and adds no weight: the total is 4 and b's share is 3/4.
  level.nodes = {Entry(1, "a"), nullptr, Entry(3, "b")};
  Random::InitState(5);
  int second = 0;
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    LevelNode* n = level.GetRandomNode();
    ASSERT_NE(n, nullptr);
    if (n->gameObject().name == "b") ++second;
  }
  EXPECT_NEAR(second / static_cast<double>(draws), 0.75, 0.03);
}

TEST_F(RandomNodeTest, EdgeCases) {
  LevelData empty;
  EXPECT_EQ(empty.GetRandomNode(), nullptr);

  LevelData zero;
  // With a total weight of 0 there is nothing to draw by, and the first entry that is present is
  // returned.
  zero.nodes = {nullptr, Entry(0, "first"), Entry(0, "second")};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(zero.GetRandomNode()->gameObject().name, "first");

  LevelData onlyAbsent;
  onlyAbsent.nodes = {nullptr, nullptr};
  EXPECT_EQ(onlyAbsent.GetRandomNode(), nullptr);
  EXPECT_FLOAT_EQ(LevelNodeData{}.drawWeight, 1.0f);
}

}  // namespace
}  // namespace updraft::game
