/*
 * Checks the upgrade tables: row lookup by level, whether a further upgrade exists, the pay for
 * time spent away, and the button views. UpgradeManager keeps its data in static members and loads
 * it from assets on first use. Most tests mark it as initialized and put their own data in place,
 * which keeps the loader out; the last two leave the mark alone and go through the assets. The
 * offline pay also depends on the level held in the user data.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;
using testing::ScratchAssets;

// Fixture that can fill the static tables with rows whose values tell their index.
class UpgradeManagerTest : public GameTest {
 protected:
  // Tables of the given sizes; row i of speed has value 20 + i and cost 10 i.
  void UseTables(int speedRows, int boostRows, int offlineRows) {
    // Without this mark the first lookup would load the assets and could replace the tables set
    // below.
    UpgradeManager::isInitialized = true;
    UpgradeData data;
    for (int i = 0; i < speedRows; ++i) data.speed.push_back({10 * i, 20.0f + static_cast<float>(i)});
    for (int i = 0; i < boostRows; ++i) data.boost.push_back({15 * i, 30.0f + static_cast<float>(i)});
    // The fields are cost, shortest paid time and longest paid time in seconds, and coins per
    // minute.
    for (int i = 0; i < offlineRows; ++i) data.offlineEarning.push_back({5 * i, 60.0f, 600.0f, 10.0f + i});
    UpgradeManager::settingsData = data;
  }
};

TEST_F(UpgradeManagerTest, RowLookupsClampTheLevelIntoTheTable) {
  UseTables(5, 3, 2);
  struct Case {
    int level;
    float speed, boost;
  };
  // A level below 0 reads row 0 and one past the end reads the last row. Level 4 is the last speed
  // row, 24, but is past the three boost rows, so boost gives row 2, 32.
  for (Case c : {Case{-1, 20, 30}, Case{0, 20, 30}, Case{2, 22, 32}, Case{4, 24, 32}, Case{7, 24, 32}}) {
    SCOPED_TRACE(c.level);
    EXPECT_FLOAT_EQ(UpgradeManager::GetSpeed(c.level).value, c.speed);
    EXPECT_FLOAT_EQ(UpgradeManager::GetBoost(c.level).value, c.boost);
  }
  EXPECT_FLOAT_EQ(UpgradeManager::GetOfflineEarning(9).goldPerMinute, 11.0f);
}

TEST_F(UpgradeManagerTest, EmptyTablesGiveEmptyRows) {
  UseTables(0, 0, 0);
  EXPECT_EQ(UpgradeManager::GetSpeed(3).cost, 0);
  EXPECT_FLOAT_EQ(UpgradeManager::GetBoost(0).value, 0.0f);
  EXPECT_FLOAT_EQ(UpgradeManager::GetOfflineEarning(0).goldPerMinute, 0.0f);
}

TEST_F(UpgradeManagerTest, CanUpgradeWhileARowFollows) {
  UseTables(5, 1, 0);
  struct Case {
    UpgradeType type;
    float level;
    bool can;
  };
  // The level is first raised to at least 0, and then level + 1 must not exceed the last row
  // index. With five speed rows, 3 gives 4 and passes, while 3.5 gives 4.5 and fails. For one
  // boost row, -1 counts as 0, and there is no row 1. An unknown type can't be upgraded.
  const Case cases[] = {
      {UpgradeType::Speed, 0, true},          {UpgradeType::Speed, 3, true},
      {UpgradeType::Speed, 3.5f, false},      {UpgradeType::Speed, 4, false},
      {UpgradeType::Speed, 9, false},         {UpgradeType::Speed, -2, true},
      {UpgradeType::Boost, 0, false},         {UpgradeType::Boost, -1, false},  // one row: never
      {UpgradeType::Offline_Earning, 0, false}, {UpgradeType::Offline_Earning, -2, false},  // no rows: never
      {static_cast<UpgradeType>(5), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " at " << c.level);
    EXPECT_EQ(UpgradeManager::CanUpgrade(c.type, c.level), c.can);
  }
}

TEST_F(UpgradeManagerTest, OfflineEarningsArithmetic) {
  UpgradeManager::isInitialized = true;
  UpgradeManager::settingsData.offlineEarning = {{0, 60.0f, 600.0f, 10.0f}, {100, 30.0f, 1000.0f, 7.0f}};
  struct Case {
    int level;
    double seconds;
    int32_t coins;
  };
  // The time is capped at the row's maximum, divided by 60, multiplied by the coins per minute,
  // and cut to a whole number. Less than the row's minimum pays nothing.
  const Case cases[] = {
      {0, 59.999, 0},     // shorter than the minimum
      {0, 60.0, 10},      // exactly the minimum pays
      {0, 90.0, 15},      // 10 per minute
      {0, 95.0, 15},      // 15.83 truncated
      {0, 600.0, 100},    // the maximum
      {0, 1e9, 100},      // far above the maximum pays the maximum
      {1, 60.0, 7},       // another row
      {5, 1000.0, 116},   // level past the table: last row; 116.67 truncated
      {0, -5.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.seconds << " s");
    // CollectOfflineEarnings is given only the seconds; the row comes from the level stored for
    // the user.
    GameManager::User().upgradeData.offlineEarningLevel = c.level;
    EXPECT_EQ(UpgradeManager::CollectOfflineEarnings(c.seconds), c.coins);
  }
}

TEST_F(UpgradeManagerTest, OfflineEarningsAreNeverNegativeOrWrapped) {
  UpgradeManager::isInitialized = true;
  // Over 600 s the first row gives -100, which becomes 0, and the second gives 1e21, which becomes
  // INT32_MAX. The limit must apply before the conversion, as converting an out-of-range floating
  // value to an integer is undefined in C++.
  UpgradeManager::settingsData.offlineEarning = {{0, 0.0f, 1e30f, -10.0f}, {0, 0.0f, 1e30f, 1e20f}};
  GameManager::User().upgradeData.offlineEarningLevel = 0;
  EXPECT_EQ(UpgradeManager::CollectOfflineEarnings(600.0), 0);
  GameManager::User().upgradeData.offlineEarningLevel = 1;
  EXPECT_EQ(UpgradeManager::CollectOfflineEarnings(600.0), INT32_MAX);
}

TEST_F(UpgradeManagerTest, ButtonViewsByType) {
  UpgradeManager::isInitialized = true;
  UpgradeManager::viewData.speed.label = "Speed";
  UpgradeManager::viewData.boost.label = "Boost";
  UpgradeManager::viewData.offlineEarnings.label = "Offline";
  UpgradeManager::viewData.boost.labelColor = Color(1, 0.5f, 0, 1);
  EXPECT_EQ(UpgradeManager::GetUpgradeButtonView(UpgradeType::Speed).label, "Speed");
  EXPECT_EQ(UpgradeManager::GetUpgradeButtonView(UpgradeType::Boost).labelColor, Color(1, 0.5f, 0, 1));
  EXPECT_EQ(UpgradeManager::GetUpgradeButtonView(UpgradeType::Offline_Earning).label, "Offline");
  // A type outside the enum gives a blank view, with empty names and fully transparent colours,
  // not one of the three real ones.
  UpgradeButtonView none = UpgradeManager::GetUpgradeButtonView(static_cast<UpgradeType>(3));
  EXPECT_TRUE(none.label.empty());
  EXPECT_EQ(none.labelColor, Color(0, 0, 0, 0));
  EXPECT_EQ(none.disableLabelColor, Color(0, 0, 0, 0));
  EXPECT_TRUE(none.background.empty());
  EXPECT_TRUE(none.disableBackground.empty());
}

TEST_F(UpgradeManagerTest, LoadsItsTablesOnceOnFirstUse) {
  ScratchAssets assets;
  assets.Write("Settings/Upgrade Settings", "UpgradeDataAsset",
               R"({"data": {"speed": [{"cost": 0, "value": 18}, {"cost": 50, "value": 19}]}})");
  assets.Write("Graphics/Upgrade View", "UpgradeViewAsset", R"({"data": {"speed": {"label": "Go faster"}}})");
  EXPECT_FLOAT_EQ(UpgradeManager::GetSpeed(1).value, 19.0f);
  EXPECT_EQ(UpgradeManager::GetUpgradeButtonView(UpgradeType::Speed).label, "Go faster");
  assets.Write("Settings/Upgrade Settings", "UpgradeDataAsset", R"({"data": {"speed": [{"value": 99}]}})");
  EXPECT_FLOAT_EQ(UpgradeManager::GetSpeed(1).value, 19.0f) << "loaded once per run";
  // The rewritten file has a single row, which would make this false. With the two rows loaded at
  // first, level 0 can go up and level 1 is the last.
  EXPECT_TRUE(UpgradeManager::CanUpgrade(UpgradeType::Speed, 0));
  EXPECT_FALSE(UpgradeManager::CanUpgrade(UpgradeType::Speed, 1));
}

TEST_F(UpgradeManagerTest, MissingAssetsGiveEmptyTablesAndViews) {
  ScratchAssets assets;
  // The scratch assets are left empty, so this first use finds nothing to load, and the lookups
  // must still answer with zeros and blanks.
  EXPECT_FALSE(UpgradeManager::CanUpgrade(UpgradeType::Speed, 0));
  EXPECT_FLOAT_EQ(UpgradeManager::GetSpeed(0).value, 0.0f);
  EXPECT_EQ(UpgradeManager::CollectOfflineEarnings(3600.0), 0);
  EXPECT_TRUE(UpgradeManager::GetUpgradeButtonView(UpgradeType::Boost).label.empty());
}

}  // namespace
}  // namespace updraft::game
