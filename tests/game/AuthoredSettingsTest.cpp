// Loads every settings and level asset the game ships and checks that the
// values make a playable game.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/Log.h"
#include "game/level/LevelManager.h"
#include "game/progression/RewardManager.h"
#include "game/progression/UpgradeData.h"
#include "game/progression/UpgradeViewData.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class AuthoredSettingsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Resources::ReleaseAll();
  }
};

TEST_F(AuthoredSettingsTest, LevelSettings) {
  LogCapture logs;
  auto asset = LevelSettingsDataAsset::Load();
  ASSERT_NE(asset, nullptr);
  EXPECT_FALSE(logs.ContainsError("")) << "loads without complaint";
  const LevelSettingsData& s = asset->data;
  const LevelSettings& g = s.gameplaySettings;
  EXPECT_GE(s.PlayerCount(), 3);
  EXPECT_LE(s.PlayerCount(), 4);
  std::set<float> depths;
  for (const auto& line : s.gameplayLines) depths.insert(line.depth);
  EXPECT_EQ(depths.size(), s.gameplayLines.size()) << "every line has its own depth";
  EXPECT_EQ(s.gameplayLines[0].depth, 0.0f) << "the player's line runs through the level origin";
  EXPECT_GE(s.lastLevelsCount, 1);
  EXPECT_GE(g.userLandingIndex, 0);
  EXPECT_LT(g.userLandingIndex, s.PlayerCount());
  EXPECT_GT(g.leapCharacterOffset, 0.0f);
  EXPECT_GT(g.leapHeight, 0.0f);
  EXPECT_GT(g.maxFlyingHeight, g.leapHeight) << "racers can climb above the take-off";
  EXPECT_GT(g.maxLandingFlyingHeight, 0.0f);
  EXPECT_LT(g.maxLandingFlyingHeight, g.maxFlyingHeight);
  EXPECT_GT(g.landingDistance, g.characterLandingOffset) << "the landing approach starts before the strip";
  EXPECT_GE(g.characterLandingOffset, 0.0f);
  EXPECT_GT(g.coinOffsetDistance, 0.0f);
  EXPECT_GE(g.coinCountByBoost, 1);
  EXPECT_LE(g.coinCountByBoost, 10);
  EXPECT_GT(s.obstacleSettings.birdEffectTime, 0.0f);
  EXPECT_GT(s.obstacleSettings.cloudEffeectTime, 0.0f);
}

TEST_F(AuthoredSettingsTest, UpgradeTables) {
  LogCapture logs;
  auto asset = UpgradeDataAsset::Load();
  ASSERT_NE(asset, nullptr);
  EXPECT_FALSE(logs.ContainsError(""));
  const UpgradeData& u = asset->data;
  auto rising = [](const auto& table, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_GE(table.size(), 20u);
    EXPECT_EQ(table[0].cost, 0) << "row 0 is where everyone starts";
    for (size_t i = 1; i < table.size(); ++i) {
      EXPECT_GT(table[i].cost, 0);
      if (i > 1) {
        EXPECT_GT(table[i].cost, table[i - 1].cost) << "row " << i;
      }
    }
  };
  rising(u.speed, "speed");
  rising(u.boost, "boost");
  rising(u.offlineEarning, "offline earning");
  for (size_t i = 0; i < u.speed.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(u.speed[i].value, u.speed[i - 1].value);
    }
    EXPECT_GT(u.speed[i].value, 5.0f);
    EXPECT_LT(u.speed[i].value, 60.0f);
  }
  for (size_t i = 0; i < u.boost.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(u.boost[i].value, u.boost[i - 1].value);
    }
    // A boost is faster than flying at the same level, so rings matter.
    const auto& speed = u.speed[std::min(i, u.speed.size() - 1)];
    EXPECT_GT(u.boost[i].value, speed.value * 1.2f) << "row " << i;
  }
  for (size_t i = 0; i < u.offlineEarning.size(); ++i) {
    const auto& row = u.offlineEarning[i];
    EXPECT_GT(row.minSecondsTime, 0.0f);
    EXPECT_GT(row.maxSecondsTime, row.minSecondsTime);
    EXPECT_GT(row.goldPerMinute, 0.0f);
    if (i > 0) {
      EXPECT_GE(row.goldPerMinute, u.offlineEarning[i - 1].goldPerMinute);
      EXPECT_GE(row.maxSecondsTime, u.offlineEarning[i - 1].maxSecondsTime);
    }
  }
}

TEST_F(AuthoredSettingsTest, RewardSettings) {
  LogCapture logs;
  auto asset = RewardDataAsset::Load();
  ASSERT_NE(asset, nullptr);
  EXPECT_FALSE(logs.ContainsError(""));
  const RewardData& r = asset->data;
  EXPECT_GT(r.levelValueMultiplier, 0.0f);
  EXPECT_GT(r.levelCoinMultiplier, 0.0f) << "coins pay";
  EXPECT_GT(r.firstPlacingsMultiplier, r.secondPlacingsMultiplier);
  EXPECT_GT(r.secondPlacingsMultiplier, r.thirdPlacingsMultiplier);
  EXPECT_GE(r.thirdPlacingsMultiplier, 0.0f);
  // A better landing pays more.
  const int race = 100;
  auto landing = [&](AirstripRegionType t) {
    for (const auto& e : r.landingRewards)
      if (e.type == t) return e.multiplier * race;
    return 0.0f;
  };
  EXPECT_GT(landing(AirstripRegionType::Perfect), landing(AirstripRegionType::Good));
  EXPECT_GT(landing(AirstripRegionType::Good), landing(AirstripRegionType::Bad));
}

// One race's pay at a level, by a modest measure: a second place on a Good
// region with 15 coins.
float RacePay(int level) {
  return static_cast<float>(RewardManager::GetGameOverReward(level, 1, AirstripRegionType::Good, 15));
}

// The upgrades of a player who keeps up with a level's rivals: the middle of
// their upgrade ranges over every record of the level, rounded down (as
// `updraft-sim --matched` plays it).
struct Matched {
  int speed = 0, boost = 0;
};
Matched MatchedOn(const std::vector<LevelData>& records) {
  int smin = INT32_MAX, smax = 0, bmin = INT32_MAX, bmax = 0;
  for (const LevelData& d : records) {
    smin = std::min(smin, d.aiData.speedStatus.levelRange->min);
    smax = std::max(smax, d.aiData.speedStatus.levelRange->max);
    bmin = std::min(bmin, d.aiData.boostStatus.levelRange->min);
    bmax = std::max(bmax, d.aiData.boostStatus.levelRange->max);
  }
  return {(smin + smax) / 2, (bmin + bmax) / 2};
}

// The next upgrade costs one to three races' pay at every level up to the
// 24th: a player whose upgrades keep up with the level buys its next speed
// row for one to three races, its next boost row for no less than one race,
// and the cheaper of the two for at most three. Speed rows are quarter
// steps, a couple bought per level, so they are priced where they are bought;
// the speed rows a new player buys to catch up with the first level cost one
// to three of its races too. Boost and offline-earning rows come one a
// level: row k costs one to three races of level k's pay.
TEST_F(AuthoredSettingsTest, UpgradePricesAreOneToThreeRaces) {
  ASSERT_TRUE(Resources::Exists("Settings/Reward Settings"));
  const UpgradeData u = UpgradeDataAsset::GetData();
  LevelManager::hasInitialize = false;
  LevelManager::Initialize(false);
  ASSERT_TRUE(LevelManager::levels.has_value());
  const auto& levels = *LevelManager::levels;
  ASSERT_GE(levels.size(), 24u);
  auto cost = [](const auto& table, int row) {
    return static_cast<float>(table[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(table.size()) - 1))].cost);
  };
  for (const auto& [level, records] : levels) {
    if (level >= 24) break;
    SCOPED_TRACE("level " + std::to_string(level + 1));
    ASSERT_FALSE(records.empty());
    const Matched m = MatchedOn(records);
    ASSERT_LT(m.speed + 1, static_cast<int>(u.speed.size())) << "a speed row is left to buy";
    ASSERT_LT(m.boost + 1, static_cast<int>(u.boost.size())) << "a boost row is left to buy";
    const float race = RacePay(level);
    ASSERT_GT(race, 0.0f);
    const float speed = cost(u.speed, m.speed + 1) / race, boost = cost(u.boost, m.boost + 1) / race;
    EXPECT_GE(speed, 1.0f) << "speed row " << m.speed + 1;
    EXPECT_LE(speed, 3.0f) << "speed row " << m.speed + 1;
    EXPECT_GE(boost, 1.0f) << "boost row " << m.boost + 1;
    EXPECT_LE(std::min(speed, boost), 3.0f);
    if (level == 0) {
      for (int row = 1; row <= m.speed; ++row) {
        EXPECT_GE(cost(u.speed, row) / race, 1.0f) << "speed row " << row;
        EXPECT_LE(cost(u.speed, row) / race, 3.0f) << "speed row " << row;
      }
    }
  }
  auto check = [](const auto& table, const char* name) {
    SCOPED_TRACE(name);
    for (size_t i = 1; i < table.size(); ++i) {
      const float race = RacePay(static_cast<int>(i));
      ASSERT_GT(race, 0.0f);
      EXPECT_GE(table[i].cost / race, 1.0f) << "row " << i;
      EXPECT_LE(table[i].cost / race, 3.0f) << "row " << i;
    }
  };
  check(u.boost, "boost");
  check(u.offlineEarning, "offline earning");
}

TEST_F(AuthoredSettingsTest, UpgradeView) {
  LogCapture logs;
  auto asset = UpgradeViewAsset::Load();
  ASSERT_NE(asset, nullptr);
  EXPECT_FALSE(logs.ContainsError(""));
  for (const UpgradeButtonView* v : {&asset->data.speed, &asset->data.boost, &asset->data.offlineEarnings}) {
    EXPECT_FALSE(v->label.empty());
    EXPECT_GT(v->labelColor.a, 0.0f);
    EXPECT_GT(v->disableLabelColor.a, 0.0f);
    EXPECT_NE(v->labelColor, v->disableLabelColor) << v->label << ": buyable and not buyable look different";
  }
}

TEST_F(AuthoredSettingsTest, LevelsCoverTheCatalogueAndLastTwentyToThirtyFiveSeconds) {
  LogCapture logs;
  auto levels = LevelDataAsset::LoadAll();
  ASSERT_TRUE(levels.has_value());
  EXPECT_FALSE(logs.ContainsError(""));
  ASSERT_GE(levels->size(), 5u);
  auto settings = LevelSettingsDataAsset::GetData();
  auto upgrades = UpgradeDataAsset::GetData();
  ASSERT_FALSE(upgrades.speed.empty());

  int previousIndex = 0;
  std::set<int> indices;
  for (const auto& asset : *levels) {
    SCOPED_TRACE(asset->name);
    const LevelData& d = asset->data;
    EXPECT_GE(asset->index, previousIndex) << "file names sort in level order";
    previousIndex = asset->index;
    indices.insert(asset->index);
    EXPECT_GT(d.firstObstacleTime->min, 0.0f);
    EXPECT_LE(d.firstObstacleTime->min, d.firstObstacleTime->max);
    EXPECT_GT(d.obstacleTime->min, 0.0f);
    EXPECT_LE(d.obstacleTime->min, d.obstacleTime->max);
    EXPECT_LT(d.firstObstacleTime->max, d.levelTime);
    for (const auto& node : d.nodes) {
      ASSERT_NE(node, nullptr);
      EXPECT_GE(node->drawWeight, 0.0f);
      EXPECT_TRUE(node->node) << "every node names a template";
    }
    // Flight time: the level itself plus the run-out to the airstrip, at
    // every speed the upgrades allow (the length scales with the speed).
    for (const auto& row : upgrades.speed) {
      const float flight = d.levelTime + settings.gameplaySettings.landingDistance / row.value;
      EXPECT_GE(flight, 20.0f);
      EXPECT_LE(flight, 35.0f);
    }
    const std::pair<const AIUpgradeStatus*, size_t> statuses[] = {{&d.aiData.speedStatus, upgrades.speed.size()},
                                                                   {&d.aiData.boostStatus, upgrades.boost.size()}};
    for (const auto& [status, rows] : statuses) {
      EXPECT_GE(status->levelRange->min, 0);
      EXPECT_LE(status->levelRange->min, status->levelRange->max);
      EXPECT_LT(status->levelRange->max, static_cast<int>(rows)) << "rivals draw rows of their own table";
      EXPECT_GT(status->valueMultiplier, 0.5f);
      EXPECT_LE(status->valueMultiplier, 1.2f);
      EXPECT_LE(status->valueOffset->min, status->valueOffset->max);
    }
    ASSERT_FALSE(d.aiData.rectionDatas.empty());
    for (const auto& r : d.aiData.rectionDatas) {
      EXPECT_GT(r.weight, 0.0f);
      EXPECT_GE(r.timer->min, 0.0f);
      EXPECT_LE(r.timer->min, r.timer->max);
      EXPECT_LT(r.timer->max, 2.0f);
    }
  }
  EXPECT_EQ(static_cast<int>(indices.size()), *indices.rbegin() + 1) << "indices run 0 .. n-1 without gaps";
  EXPECT_EQ(*indices.begin(), 0);
  EXPECT_LE(settings.lastLevelsCount, static_cast<int>(indices.size()));
  LevelDataAsset::Unload(levels);
}

TEST_F(AuthoredSettingsTest, TheCatalogueServesEveryLevelNumber) {
  LogCapture logs;
  for (int level : {0, 1, 5, 50, 5000}) {
    SCOPED_TRACE(level);
    EXPECT_GT(LevelManager::GetLevel(level).levelTime, 0.0f);
  }
  EXPECT_EQ(logs.Count("Initialize => Level Manager"), 1);
  EXPECT_FALSE(logs.ContainsError(""));
}

}  // namespace
}  // namespace updraft::game
