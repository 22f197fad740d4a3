/*
 * Checks the coins paid for finishing or crashing out of a race, against small multipliers that
 * can be worked out by hand. The fixture writes those straight into the static settings of
 * RewardManager and LevelManager, and single tests then change them to isolate one rule. Finished
 * and crashed races are both checked as a plain total and as a breakdown into race, placing,
 * landing and coin parts.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "game/level/LevelManager.h"
#include "game/progression/RewardManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class RewardManagerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    RewardManager::isInitialized = true;
    RewardData& r = RewardManager::settingsData;
    r.levelValueMultiplier = 10;
    r.levelCoinMultiplier = 0.5f;
    r.firstPlacingsMultiplier = 1;
    r.secondPlacingsMultiplier = 0.5f;
    r.thirdPlacingsMultiplier = 0.25f;
    // Perfect is listed twice on purpose: the first entry must win, as the second would make a
    // landing on level 2 worth 150 instead of 30.
    r.landingRewards = {{AirstripRegionType::Perfect, 1},
                        {AirstripRegionType::Good, 0.5f},
                        {AirstripRegionType::Bad, 0},
                        {AirstripRegionType::Perfect, 5}};
    LevelManager::hasInitialize = true;
    // A crash is placed one past the last, so the number of lines decides whether it earns a
    // placing bonus.
    LevelManager::settings.gameplayLines.resize(4);
  }
};

TEST_F(RewardManagerTest, GameOverRewards) {
  struct Case {
    int level, placing;
    AirstripRegionType region;
    int coins, reward;
  };
  // Levels count from 0, so level 2 has a race value of 3 x 10 = 30. A placing of -1 earns no
  // bonus: 10 + 0 + 5 = 15.
  const Case cases[] = {
      {2, 0, AirstripRegionType::Perfect, 7, 100},  // 30 + 30 + 30 (first Perfect entry) + 10
      {2, 1, AirstripRegionType::Good, 7, 70},      // 30 + 15 + 15 + 10
      {2, 3, AirstripRegionType::Bad, 0, 30},       // no placing bonus past third
      {0, 0, AirstripRegionType::Perfect, 0, 30},
      {0, 2, AirstripRegionType::Unknown, 3, 13},   // 10 + 2 (2.5 floored) + 0 + 1 (1.5 floored)
      {0, -1, AirstripRegionType::Good, 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " placing " << c.placing);
    EXPECT_EQ(RewardManager::GetGameOverReward(c.level, c.placing, c.region, c.coins), c.reward);
  }
}

TEST_F(RewardManagerTest, CrashRewardsScaleTheRaceButNotTheCoins) {
  // Half the race value, 15, plus the coins in full: 0.5 x 3 x 7 = 10.5, floored to 10.
  EXPECT_EQ(RewardManager::GetCrashReward(2, 0.5f, 7), 25);
  EXPECT_EQ(RewardManager::GetCrashReward(2, 0.0f, 7), 10);
  EXPECT_EQ(RewardManager::GetCrashReward(2, 1.0f, 0), 30);
  LevelManager::settings.gameplayLines.resize(3);  // placing 3: still no bonus
  EXPECT_EQ(RewardManager::GetCrashReward(2, 1.0f, 0), 30);
  // 30 x 0.25 = 7.5, floored to 7, on top of the race value of 30.
  LevelManager::settings.gameplayLines.resize(2);  // placing 2: the third-place bonus
  EXPECT_EQ(RewardManager::GetCrashReward(2, 1.0f, 0), 37);
  // A crash looks up its landing as Unknown, which pays nothing until the table has an entry for
  // it; here it adds 30.
  RewardManager::settingsData.landingRewards.push_back({AirstripRegionType::Unknown, 1});
  EXPECT_EQ(RewardManager::GetCrashReward(2, 1.0f, 0), 67);
}

TEST_F(RewardManagerTest, BreakdownsShowEveryPartAndAddUpToTheReward) {
  RewardBreakdown win = RewardManager::GetGameOverBreakdown(2, 0, AirstripRegionType::Perfect, 7);
  EXPECT_FALSE(win.crashed);
  EXPECT_EQ(win.raceValue, 30);
  EXPECT_EQ(win.placingBonus, 30);
  EXPECT_EQ(win.landingBonus, 30);
  EXPECT_EQ(win.coinValue, 10);
  EXPECT_EQ(win.total, 100);
  EXPECT_EQ(win.total, RewardManager::GetGameOverReward(2, 0, AirstripRegionType::Perfect, 7));
  EXPECT_FLOAT_EQ(win.levelProgress, 1.0f);

  RewardBreakdown crash = RewardManager::GetCrashBreakdown(2, 0.5f, 7);
  EXPECT_TRUE(crash.crashed);
  EXPECT_FLOAT_EQ(crash.levelProgress, 0.5f);
  EXPECT_EQ(crash.placing, 4) << "one past the last placing of four lines";
  // The breakdown keeps the race value unscaled; progress enters only in the total: 30 x 0.5 + 10
  // = 25.
  EXPECT_EQ(crash.raceValue, 30);
  EXPECT_EQ(crash.placingBonus, 0);
  EXPECT_EQ(crash.landingBonus, 0);
  EXPECT_EQ(crash.coinValue, 10);
  EXPECT_EQ(crash.total, 25);
}

// Each part is floored before the sum: a race value of 3 with a second-place
// multiplier of 0.5 gives a bonus of 1, not 1.5.
TEST_F(RewardManagerTest, EachPartIsFlooredOnItsOwn) {
  RewardManager::settingsData.levelValueMultiplier = 3;
  RewardManager::settingsData.levelCoinMultiplier = 0.3f;
  const RewardBreakdown b = RewardManager::GetGameOverBreakdown(0, 1, AirstripRegionType::Good, 5);
  EXPECT_EQ(b.raceValue, 3);
  EXPECT_EQ(b.placingBonus, 1);
  EXPECT_EQ(b.landingBonus, 1);
  EXPECT_EQ(b.coinValue, 1);  // 0.3 x 1 x 5 = 1.5
  // Flooring only the sum would give 3 + 1.5 + 1.5 + 1.5 = 7.5, so 7.
  EXPECT_EQ(b.total, 6);
}

TEST_F(RewardManagerTest, HugeAuthoredValuesSaturate) {
  RewardManager::settingsData.levelValueMultiplier = 1e30f;
  RewardManager::settingsData.landingRewards.clear();
  RewardManager::settingsData.firstPlacingsMultiplier = 0;
  EXPECT_EQ(RewardManager::GetGameOverReward(0, 5, AirstripRegionType::Bad, 0), INT32_MAX);
  // Now the placing bonus is out of range too, so adding two parts at the limit must not wrap
  // around.
  RewardManager::settingsData.firstPlacingsMultiplier = 1;
  EXPECT_EQ(RewardManager::GetGameOverReward(0, 0, AirstripRegionType::Bad, 0), INT32_MAX);
}

TEST_F(RewardManagerTest, NoSettingsPayNothing) {
  testing::ScratchAssets assets;
  StaticState::ResetAll();
  // With the fixture's multipliers this would pay 60 + 60 + 60 + 90 = 270, so 0 also shows that
  // the reset dropped them.
  EXPECT_EQ(RewardManager::GetGameOverReward(5, 0, AirstripRegionType::Perfect, 30), 0);
  EXPECT_EQ(RewardManager::GetCrashReward(5, 0.7f, 30), 0);
}

}  // namespace
}  // namespace updraft::game
