#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/Log.h"
#include "game/progression/GameManager.h"
#include "engine/io/PreferenceStore.h"
#include "game/progression/UserData.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class UserDataTest : public GameTest {};

Json Stored() { return Json::parse(PreferenceStore::GetString(UserData::databaseKey, "null")); }

// Records every event of a profile in order.
struct EventLog {
  std::vector<std::string> lines;
  explicit EventLog(UserData& u) {
    u.OnChangeGold.Subscribe([this](int32_t g) { lines.push_back("gold " + std::to_string(g)); });
    u.OnChangeLevel.Subscribe([this](int32_t l) { lines.push_back("level " + std::to_string(l)); });
    u.OnUpgradeCharacter.Subscribe(
        [this](UpgradeType t) { lines.push_back("upgrade " + std::to_string(static_cast<int>(t))); });
  }
};

struct SetterCase {
  const char* name;
  int32_t start;
  int32_t written;
  int32_t expected;
  bool raises;
};

TEST_F(UserDataTest, GoldSetterClampsSavesAndRaisesOnlyOnChange) {
  const SetterCase cases[] = {
      {"same value", 10, 10, 10, false},
      {"raise", 10, 25, 25, true},
      {"lower", 10, 3, 3, true},
      {"negative from zero", 0, -5, 0, true},
      {"negative from positive", 7, -1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ForgetProfile();
    UserData user;
    user.gold = c.start;
    EventLog log(user);
    user.Gold(c.written);
    EXPECT_EQ(user.gold, c.expected);
    EXPECT_EQ(PreferenceStore::HasKey(UserData::databaseKey), c.raises);
    if (c.raises) {
      EXPECT_EQ(log.lines, std::vector<std::string>{"gold " + std::to_string(c.expected)});
      EXPECT_EQ(Stored()["gold"], c.expected);
    } else {
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

TEST_F(UserDataTest, LevelSetterClampsSavesAndRaisesOnlyOnChange) {
  const SetterCase cases[] = {
      {"same value", 2, 2, 2, false},
      {"next level", 2, 3, 3, true},
      {"negative", 2, -4, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ForgetProfile();
    UserData user;
    user.level = c.start;
    EventLog log(user);
    user.Level(c.written);
    EXPECT_EQ(user.level, c.expected);
    EXPECT_EQ(PreferenceStore::HasKey(UserData::databaseKey), c.raises);
    if (c.raises) {
      EXPECT_EQ(log.lines, std::vector<std::string>{"level " + std::to_string(c.expected)});
      EXPECT_EQ(Stored()["level"], c.expected);
    } else {
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

TEST_F(UserDataTest, TutorialSavesOnChangeWithoutEvent) {
  UserData user;
  EventLog log(user);
  user.Tutorial(false);
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
  user.Tutorial(true);
  EXPECT_EQ(Stored()["tutorial"], true);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(UserDataTest, SetUpgradeLevelWritesRaisesBeforeSavingEvenWhenUnchanged) {
  UserData user;
  user.upgradeData.boostLevel = 4;
  bool storedWhenRaised = true;
  user.OnUpgradeCharacter.Subscribe(
      [&](UpgradeType) { storedWhenRaised = PreferenceStore::HasKey(UserData::databaseKey); });
  EventLog log(user);
  user.SetUpgradeLevel(UpgradeType::Boost, 4);
  EXPECT_FALSE(storedWhenRaised) << "the event comes before the save";
  EXPECT_EQ(log.lines, std::vector<std::string>{"upgrade 1"});
  EXPECT_EQ(Stored()["upgradeData"]["boostLevel"], 4);

  user.SetUpgradeLevel(UpgradeType::Speed, -3);  // written unchanged, no clamping
  user.SetUpgradeLevel(UpgradeType::Offline_Earning, 9);
  EXPECT_EQ(user.upgradeData, (UpgradeUserData{-3, 4, 9}));
  EXPECT_EQ(Stored()["upgradeData"], Json::parse(R"({"speedLevel":-3,"boostLevel":4,"offlineEarningLevel":9})"));
}

TEST_F(UserDataTest, UpgradeTypeOutsideTheThreeChangesNothingButStillRaisesAndSaves) {
  UserData user;
  user.upgradeData = {1, 2, 3};
  EventLog log(user);
  user.SetUpgradeLevel(static_cast<UpgradeType>(7), 50);
  EXPECT_EQ(user.upgradeData, (UpgradeUserData{1, 2, 3}));
  EXPECT_EQ(log.lines, std::vector<std::string>{"upgrade 7"});
  EXPECT_TRUE(PreferenceStore::HasKey(UserData::databaseKey));

  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Speed), 1);
  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Boost), 2);
  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Offline_Earning), 3);
  EXPECT_EQ(user.GetUpgradeLevel(static_cast<UpgradeType>(-1)), 0);
}

TEST_F(UserDataTest, StoredTextHasTheKeysInFieldOrder) {
  UserData user;
  user.level = 3;
  user.gold = 120;
  user.tutorial = true;
  user.upgradeData = {4, 5, 6};
  UserData::SaveData(user);
  EXPECT_EQ(PreferenceStore::GetString(UserData::databaseKey, ""),
            R"({"level":3,"gold":120,"tutorial":true,"upgradeData":{"speedLevel":4,"boostLevel":5,"offlineEarningLevel":6}})");

  UserData back = UserData::GetData();
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.gold, 120);
  EXPECT_TRUE(back.tutorial);
  EXPECT_EQ(back.upgradeData, (UpgradeUserData{4, 5, 6}));
}

TEST_F(UserDataTest, ProfileSurvivesARestartThroughTheStoreFile) {
  auto dir = std::filesystem::temp_directory_path() / "updraft-game-profile-restart";
  std::filesystem::remove_all(dir);
  PreferenceStore::SetDataDir(dir.string());
  {
    UserData& user = GameManager::User();
    user.Gold(250);
    user.Level(4);
    user.SetUpgradeLevel(UpgradeType::Offline_Earning, 3);
    user.Tutorial(true);
  }
  // A new run: everything in memory is gone, the file is read again.
  StaticState::ResetAll();
  PreferenceStore::SetDataDir(dir.string());
  UserData& back = GameManager::User();
  EXPECT_EQ(back.gold, 250);
  EXPECT_EQ(back.level, 4);
  EXPECT_TRUE(back.tutorial);
  EXPECT_EQ(back.upgradeData, (UpgradeUserData{0, 0, 3}));
  StaticState::ResetAll();
  std::filesystem::remove_all(dir);
}

TEST_F(UserDataTest, ReadingMatchesKeysByName) {
  struct Case {
    const char* stored;
    int32_t level, gold;
    bool tutorial;
    UpgradeUserData upgrades;
  };
  const Case cases[] = {
      {R"({"gold": 40})", 0, 40, false, {}},
      {R"({"upgradeData": {"boostLevel": 2}, "level": 5, "extra": [1, 2]})", 5, 0, false, {0, 2, 0}},
      {R"({"level": -3, "gold": -10, "tutorial": true})", -3, -10, true, {}},  // taken as stored
      {R"({})", 0, 0, false, {}},
      {R"({"gold": "lots", "level": 2, "upgradeData": 5})", 2, 0, false, {}},  // wrong kinds are skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    PreferenceStore::SetString(UserData::databaseKey, c.stored);
    UserData user = UserData::GetData();
    EXPECT_EQ(user.level, c.level);
    EXPECT_EQ(user.gold, c.gold);
    EXPECT_EQ(user.tutorial, c.tutorial);
    EXPECT_EQ(user.upgradeData, c.upgrades);
  }
}

TEST_F(UserDataTest, UnreadableStoredTextGivesANewProfileAndIsKeptAside) {
  const char* cases[] = {"{\"level\": 4, \"gold\":", "not json at all", "[1, 2, 3]", "42", "null"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    testing::ForgetProfile();
    PreferenceStore::SetString(UserData::databaseKey, text);
    LogCapture logs;
    UserData user = UserData::GetData();
    EXPECT_EQ(user.level, 0);
    EXPECT_EQ(user.gold, 0);
    EXPECT_FALSE(user.tutorial);
    EXPECT_EQ(PreferenceStore::GetString(UserData::corruptKey, ""), text);
    EXPECT_TRUE(logs.ContainsError("PlayerData"));
    // The profile only overwrites the stored text at its first change.
    EXPECT_EQ(PreferenceStore::GetString(UserData::databaseKey, ""), text);
  }
}

TEST_F(UserDataTest, NoStoredProfileIsANewOneAndWritesNothing) {
  UserData user = UserData::GetData();
  EXPECT_EQ(user.level, 0);
  EXPECT_EQ(user.gold, 0);
  EXPECT_FALSE(user.tutorial);
  EXPECT_EQ(user.upgradeData, UpgradeUserData{});
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
}

TEST_F(UserDataTest, AfterCleanDataTheNextChangeWritesTheWholeProfileBack) {
  UserData& user = GameManager::User();
  user.Level(6);
  user.SetUpgradeLevel(UpgradeType::Speed, 2);
  UserData::CleanData();
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
  EXPECT_EQ(user.level, 6) << "the profile in memory is left alone";
  user.Gold(15);
  Json stored = Stored();
  EXPECT_EQ(stored["level"], 6);
  EXPECT_EQ(stored["gold"], 15);
  EXPECT_EQ(stored["upgradeData"]["speedLevel"], 2);
  UserData::CleanData();  // nothing stored: nothing happens
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
}

TEST_F(UserDataTest, GameManagerLoadsTheStoredProfileOnceAndKeepsIt) {
  PreferenceStore::SetString(UserData::databaseKey, R"({"level": 2, "gold": 30})");
  UserData& first = GameManager::User();
  EXPECT_EQ(first.level, 2);
  EXPECT_EQ(first.gold, 30);
  PreferenceStore::SetString(UserData::databaseKey, R"({"level": 9})");
  EXPECT_EQ(&GameManager::User(), &first);
  EXPECT_EQ(GameManager::User().level, 2) << "never reloaded";
}

TEST_F(UserDataTest, ResettingTheGameDropsTheProfileAndItsSubscribers) {
  int raised = 0;
  GameManager::User().OnChangeGold.Subscribe([&](int32_t) { ++raised; });
  StaticState::ResetAll();
  testing::ForgetProfile();
  GameManager::User().Gold(5);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(GameManager::User().gold, 5);
}

}  // namespace
}  // namespace updraft::game
