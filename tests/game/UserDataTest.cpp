/*
 * Exercises the player's profile by comparing three views of it: the fields in memory, the events
 * it raises, and the text kept in PreferenceStore under UserData::databaseKey. Some tests use a
 * UserData of their own, others the shared one that GameManager loads on first use, so whatever is
 * to be loaded has to be stored before GameManager::User() is first called. Restarts are played
 * out by resetting all static state and pointing the store at the same temporary directory again,
 * which leaves the file as the only link between the two runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>
#include <nlohmann/json.hpp>
#include <vector>
#include <unistd.h>

#include "GameTestUtil.h"
#include "engine/core/Log.h"
#include "game/progression/GameManager.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "game/progression/UpgradeManager.h"
#include "game/progression/UserData.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class UserDataTest : public GameTest {};

// A missing key gives the text "null", which parses to a JSON null, so a check on a field then
// fails as an ordinary mismatch instead of a parse exception.
Json Stored() { return Json::parse(PreferenceStore::GetString(UserData::databaseKey, "null")); }

// Records every event of a profile in order.
struct EventLog {
  std::vector<std::string> lines;
  // The handlers hold this object's address and are not unsubscribed here, so a log must not be
  // copied or moved, and must outlive the last event its profile raises.
  explicit EventLog(UserData& u) {
    u.OnChangeGold.Subscribe([this](int32_t g) { lines.push_back("gold " + std::to_string(g)); });
    u.OnChangeLevel.Subscribe([this](int32_t l) { lines.push_back("level " + std::to_string(l)); });
    // The type is logged by its number, so Boost appears as "upgrade 1" and a value outside the
    // enum can be logged too.
    u.OnUpgradeCharacter.Subscribe(
        [this](UpgradeType t) { lines.push_back("upgrade " + std::to_string(static_cast<int>(t))); });
  }
};

struct SetterCase {
  const char* name;
  // Put straight into the field, which neither saves nor raises, so the setter call is the only
  // source of either.
  int32_t start;
  int32_t written;
  int32_t expected;
  // Stands for the save as well: a setter call either raises its event and stores the profile, or
  // does neither.
  bool raises;
};

TEST_F(UserDataTest, GoldSetterClampsSavesAndRaisesOnlyOnChange) {
  // The setter compares the value as written, before clamping. Writing -5 over 0 leaves the gold
  // at 0 but still raises "gold 0" and saves, because -5 differs from 0; clamping first would
  // compare 0 with 0 and stay silent.
  const SetterCase cases[] = {
      {"same value", 10, 10, 10, false},
      {"raise", 10, 25, 25, true},
      {"lower", 10, 3, 3, true},
      {"negative from zero", 0, -5, 0, true},
      {"negative from positive", 7, -1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty store, or the key saved by the case before would make the HasKey
    // check below meaningless.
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
  // Same rule as for gold: -4 written over 2 ends at 0, and the event and the stored text both
  // carry the clamped 0, not the -4.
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
  // A new profile already has the flag at false, so this call changes nothing and must not create
  // the key.
  user.Tutorial(false);
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
  user.Tutorial(true);
  EXPECT_EQ(Stored()["tutorial"], true);
  // The log listens to gold, level and upgrades, so its being empty shows that saving the flag
  // raises none of those either.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(UserDataTest, SetUpgradeLevelWritesRaisesBeforeSavingEvenWhenUnchanged) {
  UserData user;
  user.upgradeData.boostLevel = 4;
  // Starts as true so that the check below also fails if the handler never runs, not only if the
  // save came first.
  bool storedWhenRaised = true;
  user.OnUpgradeCharacter.Subscribe(
      [&](UpgradeType) { storedWhenRaised = PreferenceStore::HasKey(UserData::databaseKey); });
  EventLog log(user);
  // The level is already 4. Unlike the gold and level setters this one makes no comparison, so a
  // repeated value still raises and saves.
  user.SetUpgradeLevel(UpgradeType::Boost, 4);
  EXPECT_FALSE(storedWhenRaised) << "the event comes before the save";
  EXPECT_EQ(log.lines, std::vector<std::string>{"upgrade 1"});
  EXPECT_EQ(Stored()["upgradeData"]["boostLevel"], 4);

  user.SetUpgradeLevel(UpgradeType::Speed, -3);  // written unchanged, no clamping
  user.SetUpgradeLevel(UpgradeType::Offline_Earning, 9);
  // The members stand in the order speed, boost, offline earning: -3 and 9 were just written, and
  // 4 is left from the call before.
  EXPECT_EQ(user.upgradeData, (UpgradeUserData{-3, 4, 9}));
  EXPECT_EQ(Stored()["upgradeData"], Json::parse(R"({"speedLevel":-3,"boostLevel":4,"offlineEarningLevel":9})"));
}

TEST_F(UserDataTest, UpgradeTypeOutsideTheThreeChangesNothingButStillRaisesAndSaves) {
  UserData user;
  user.upgradeData = {1, 2, 3};
  EventLog log(user);
  // No field belongs to 7, so the 50 is dropped, yet the event passes the 7 on and the unchanged
  // profile is stored. Subscribers must therefore cope with types they do not know.
  user.SetUpgradeLevel(static_cast<UpgradeType>(7), 50);
  EXPECT_EQ(user.upgradeData, (UpgradeUserData{1, 2, 3}));
  EXPECT_EQ(log.lines, std::vector<std::string>{"upgrade 7"});
  EXPECT_TRUE(PreferenceStore::HasKey(UserData::databaseKey));

  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Speed), 1);
  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Boost), 2);
  EXPECT_EQ(user.GetUpgradeLevel(UpgradeType::Offline_Earning), 3);
  // Reading an unknown type gives 0, which a caller cannot tell from an upgrade that is still at
  // level 0.
  EXPECT_EQ(user.GetUpgradeLevel(static_cast<UpgradeType>(-1)), 0);
}

TEST_F(UserDataTest, StoredTextHasTheKeysInFieldOrder) {
  UserData user;
  user.level = 3;
  user.gold = 120;
  user.tutorial = true;
  user.upgradeData = {4, 5, 6};
  UserData::SaveData(user);
  // Compared as text and not as parsed JSON, so a change in key order or spacing is caught as well
  // as a change in a value.
  EXPECT_EQ(PreferenceStore::GetString(UserData::databaseKey, ""),
            R"({"level":3,"gold":120,"tutorial":true,"upgradeData":{"speedLevel":4,"boostLevel":5,"offlineEarningLevel":6}})");

  UserData back = UserData::GetData();
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.gold, 120);
  EXPECT_TRUE(back.tutorial);
  EXPECT_EQ(back.upgradeData, (UpgradeUserData{4, 5, 6}));
}

TEST_F(UserDataTest, ProfileSurvivesARestartThroughTheStoreFile) {
  // The process id keeps test runs that go on at the same time out of each other's directory, and
  // the removal below clears what an earlier run with the same id may have left.
  auto dir = std::filesystem::temp_directory_path() / ("updraft-game-profile-restart-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // The directory has to be set before the first GameManager::User(), since that call loads the
  // profile.
  PreferenceStore::SetDataDir(dir.string());
  {
    // The reference lives in a block of its own because the profile behind it goes away with the
    // reset that follows.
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

// A race's result: the values and the events at once, the write off the
// frame, and the caller told with the profile as saved once it is on disk.
TEST_F(UserDataTest, AChangeInTheBackgroundIsReportedAtOnceAndToldWhenOnDisk) {
  auto dir = std::filesystem::temp_directory_path() / ("updraft-game-profile-background-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  PreferenceStore::SetDataDir(dir.string());
  const std::string file = (dir / PreferenceStore::kFileName).string();
  // Reads the file itself, not the store, whose memory already holds the new values before they
  // are written. The file is an object whose value under the key is again JSON text, hence the two
  // parses. The false argument makes damaged text give a discarded value instead of an exception;
  // that is not an object, so it ends as -1, as do an unreadable file and a missing key.
  auto goldOnDisk = [&] {
    std::string text;
    if (!ReadTextFile(file, text)) return -1;
    Json stored = Json::parse(text, nullptr, false);
    if (!stored.is_object() || !stored.contains(UserData::databaseKey)) return -1;
    return Json::parse(stored[UserData::databaseKey].get<std::string>())["gold"].get<int>();
  };
  struct Case {
    const char* name;
    ProfileChange change;
    int32_t gold, level;
    std::vector<std::string> events;
  };
  // The cases share one profile and build on each other, so their order matters: 10 + 30 = 40 gold
  // and 2 + 1 = 3 levels, then 40 + 5 = 45, then no change.
  const Case cases[] = {
      {"a won race", {.goldAdded = 30, .levelsAdded = 1}, 40, 3, {"gold 40", "level 3"}},
      {"a crash", {.goldAdded = 5}, 45, 3, {"gold 45"}},
      {"nothing earned", {}, 45, 3, {}},
  };
  UserData& user = GameManager::User();
  user.gold = 10;
  user.level = 2;
  EventLog log(user);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    // The callback may run on another thread than the test, so both sides take this lock before
    // touching the result.
    std::mutex mutex;
    std::optional<std::tuple<bool, int32_t, int32_t, int>> told;  // saved, gold, level, gold on disk
    user.ChangeInBackground(c.change, [&](bool saved, const UserData& asSaved) {
      std::lock_guard lock(mutex);
      told = std::make_tuple(saved, asSaved.gold, asSaved.level, goldOnDisk());
    });
    EXPECT_EQ(user.gold, c.gold);
    EXPECT_EQ(user.level, c.level);
    EXPECT_EQ(log.lines, c.events) << "raised at once";
    // Waits until the write is done and the callback has run. Without it the result could still be
    // empty, and the callback could outlive the locals it holds by reference.
    ASSERT_TRUE(PreferenceStore::Flush());
    std::lock_guard lock(mutex);
    ASSERT_TRUE(told.has_value());
    // This holds for the empty change too: it raises no event, but the caller is still told of
    // success, with 45 gold in the profile and on disk.
    EXPECT_EQ(*told, std::make_tuple(true, c.gold, c.level, c.gold));
  }
  StaticState::ResetAll();
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_EQ(GameManager::User().gold, 45);
  StaticState::ResetAll();
  std::filesystem::remove_all(dir);
}

TEST_F(UserDataTest, ReadingMatchesKeysByNameAndIgnoresOthers) {
  // The upgrade keys stand in reverse order, so reading by position would give {1, 2, 3} where
  // reading by name gives {3, 2, 1}. The unknown "extra" is passed over without an error.
  PreferenceStore::SetString(UserData::databaseKey,
                             R"({"extra": [1, 2], "upgradeData": {"offlineEarningLevel": 1, "boostLevel": 2,)"
                             R"( "speedLevel": 3}, "tutorial": true, "gold": 40, "level": 5})");
  LogCapture logs;
  UserData user = UserData::GetData();
  EXPECT_EQ(user.level, 5);
  EXPECT_EQ(user.gold, 40);
  EXPECT_TRUE(user.tutorial);
  EXPECT_EQ(user.upgradeData, (UpgradeUserData{3, 2, 1}));
  EXPECT_FALSE(logs.ContainsError("PlayerData"));
}

TEST_F(UserDataTest, StoredValuesOutOfRangeAreClampedOnLoadWithALogLine) {
  struct Case {
    const char* stored;
    int32_t level, gold;
    UpgradeUserData upgrades;
    const char* logged;
  };
  // Completes each case's text, which ends after a comma, so that no key is missing and the value
  // out of range is the only thing to complain about.
  const char* rest = R"("tutorial": false, "upgradeData": {"speedLevel": 0, "boostLevel": 0, "offlineEarningLevel": 0})";
  // Values above INT32_MAX end there, negative ones at 0. 18446744073709551615 is the largest
  // unsigned 64-bit number: taken as signed it would be -1 and end at 0, so the expected INT32_MAX
  // shows that it is read as the large number it is.
  const Case cases[] = {
      {R"({"level": -3, "gold": 10, )", 0, 10, {}, "\"level\" = -3"},
      {R"({"level": 2, "gold": -10, )", 2, 0, {}, "\"gold\" = -10"},
      {R"({"level": 2, "gold": 99999999999, )", 2, INT32_MAX, {}, "\"gold\" = 99999999999"},
      {R"({"level": 18446744073709551615, "gold": 1, )", INT32_MAX, 1, {}, "\"level\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    PreferenceStore::SetString(UserData::databaseKey, std::string(c.stored) + rest + "}");
    LogCapture logs;
    UserData user = UserData::GetData();
    EXPECT_EQ(user.level, c.level);
    EXPECT_EQ(user.gold, c.gold);
    EXPECT_TRUE(logs.ContainsError(c.logged));
  }
  // Negative upgrade levels too, and levels past the end of their tables
  // once the profile meets the tables.
  PreferenceStore::SetString(UserData::databaseKey,
                             R"({"level": 0, "gold": 0, "tutorial": false, "upgradeData": )"
                             R"({"speedLevel": -2, "boostLevel": 5000, "offlineEarningLevel": 1}})");
  LogCapture logs;
  // Loads through GameManager and not through UserData::GetData, because the upper bound of an
  // upgrade level comes from the tables of UpgradeManager.
  UserData& user = GameManager::User();
  EXPECT_EQ(user.upgradeData.speedLevel, 0);
  EXPECT_EQ(user.upgradeData.boostLevel, UpgradeManager::GetMaxLevel(UpgradeType::Boost));
  // Guards the check above: with an empty table the maximum could be 0, and a level wrongly reset
  // to 0 would pass.
  EXPECT_GT(user.upgradeData.boostLevel, 0);
  EXPECT_EQ(user.upgradeData.offlineEarningLevel, 1);
  EXPECT_TRUE(logs.ContainsError("speedLevel"));
  EXPECT_TRUE(logs.ContainsError("past its table"));
}

TEST_F(UserDataTest, ADamagedOrUnreadableProfileIsKeptAsideLoggedAndStartsAfreshWithoutAGoodCopy) {
  struct Case {
    const char* stored;
    int32_t level, gold;
    bool tutorial;
  };
  // "[1, 2, 3]", "42" and "null" are valid JSON but not objects, so no field can be taken from
  // them. In the mixed case "tutorial": 1 is a number, not a boolean, and becomes false, while the
  // sound level 2 is kept.
  const Case cases[] = {
      {"{\"level\": 4, \"gold\":", 0, 0, false},
      {"not json at all", 0, 0, false},
      {"[1, 2, 3]", 0, 0, false},
      {"42", 0, 0, false},
      {"null", 0, 0, false},
      // Read field by field: what is whole is kept, what is missing or of the
      // wrong kind starts afresh.
      {R"({"gold": 40})", 0, 40, false},
      {R"({"gold": "lots", "level": 2, "tutorial": 1, "upgradeData": 5})", 2, 0, false},
      {R"({"levle": 3, "gold": 7, "tutorial": true, "upgradeData": {"speedLevel": 1, "boostLevel": 1,)"
       R"( "offlineEarningLevel": 1}})", 0, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Lost fields fall back to their defaults only while there is no good copy; if there were one,
    // they would be filled from it, as the next test shows.
    testing::ForgetProfile();
    PreferenceStore::SetString(UserData::databaseKey, c.stored);
    LogCapture logs;
    UserData user = UserData::GetData();
    EXPECT_EQ(user.level, c.level);
    EXPECT_EQ(user.gold, c.gold);
    EXPECT_EQ(user.tutorial, c.tutorial);
    // The text is kept exactly as it was found, before mending, so nothing in it is lost when the
    // mended profile takes its place.
    EXPECT_EQ(PreferenceStore::GetString(UserData::corruptKey, ""), c.stored);
    EXPECT_TRUE(logs.ContainsError("PlayerData"));
    // The mended profile is written back at once.
    EXPECT_EQ(Stored()["gold"], c.gold);
  }
}

// Mending goes field by field as long as the text parses to an object. With "golf" in place of
// "gold" only the gold is lost: 100 comes from the good copy, while level 4 and upgrades {1, 2, 1}
// stay from the damaged text. Text that does not parse, or a missing key, gives no field at all,
// so everything comes from the copy: level 3, 100 gold, {1, 2, 0}.
TEST_F(UserDataTest, ADamagedProfileTakesWhatItLacksFromTheLastGoodCopy) {
  auto dir = std::filesystem::temp_directory_path() / ("updraft-game-profile-backup-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  struct Case {
    const char* name;
    std::string damaged;  // the stored text after the damage; empty: the key is gone
    int32_t level, gold;
    UpgradeUserData upgrades;
  };
  // The last good copy holds level 3, 100 coins, upgrades {1, 2, 0}; the
  // newest save holds level 4, 150 coins, upgrades {1, 2, 1}.
  const Case cases[] = {
      {"a key name damaged", R"({"level":4,"golf":150,"tutorial":true,"upgradeData":{"speedLevel":1,"boostLevel":2,"offlineEarningLevel":1}})",
       4, 100, {1, 2, 1}},
      {"a value of the wrong kind", R"({"level":"4","gold":150,"tutorial":true,"upgradeData":{"speedLevel":1,"boostLevel":2,"offlineEarningLevel":1}})",
       3, 150, {1, 2, 1}},
      {"not JSON", R"({"level":4,"gold":150,"tutorial":true,"upgradeData":{"speedLevel":1,"boostLevel":2,"offlineEarningLevel"1}})",
       3, 100, {1, 2, 0}},
      {"the key itself gone", "", 3, 100, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without files, or the good copy left by the case before could be the one
    // that is found.
    std::filesystem::remove_all(dir);
    PreferenceStore::SetDataDir(dir.string());
    UserData first;
    first.level = 3;
    first.gold = 100;
    first.tutorial = true;
    first.upgradeData = {1, 2, 0};
    UserData::SaveData(first);
    UserData::SaveData(first);  // now also the last good copy
    if (c.damaged.empty()) PreferenceStore::DeleteKey(UserData::databaseKey);
    else PreferenceStore::SetString(UserData::databaseKey, c.damaged);
    // Puts the damage into the file, since the reset below drops whatever is only in memory.
    PreferenceStore::Save();

    StaticState::ResetAll();
    PreferenceStore::SetDataDir(dir.string());
    LogCapture logs;
    UserData& user = GameManager::User();
    EXPECT_EQ(user.level, c.level);
    EXPECT_EQ(user.gold, c.gold);
    EXPECT_TRUE(user.tutorial);
    EXPECT_EQ(user.upgradeData, c.upgrades);
    EXPECT_TRUE(logs.ContainsError("last good copy"));

    // The mended profile is on disk, and the good copy was not replaced by
    // the damaged file.
    StaticState::ResetAll();
    PreferenceStore::SetDataDir(dir.string());
    // Read without GameManager, so the values can only come from what the mending wrote to disk.
    UserData again = UserData::GetData();
    EXPECT_EQ(again.gold, c.gold);
    EXPECT_EQ(again.level, c.level);
    // The good copy must still be the first profile, letter for letter. Had the damaged file taken
    // its place, a second accident would find nothing to mend from.
    EXPECT_EQ(PreferenceStore::GetBackupString(UserData::databaseKey).value_or(""), UserData::ToStoredText(first));
  }
  StaticState::ResetAll();
  std::filesystem::remove_all(dir);
}

TEST_F(UserDataTest, ChangesMadeTogetherSaturateAreSavedOnceAndOnlyThenReported) {
  struct Case {
    const char* name;
    int32_t gold, level;
    ProfileChange change;
    int32_t expectedGold, expectedLevel;
    std::vector<std::string> events;
  };
  // Sums stop at the limits instead of wrapping: INT32_MAX - 5 + 100 gives 2147483647, and 7 +
  // INT64_MAX, which does not fit 64 bits either, gives the same. An event needs a changed result,
  // so a level already at INT32_MAX raises none although one was added. The buy shows the order:
  // 50 - 20 gives "gold 30" first, then "upgrade 1".
  const Case cases[] = {
      {"a won race", 10, 2, {.goldAdded = 30, .levelsAdded = 1}, 40, 3, {"gold 40", "level 3"}},
      {"gold at its limit", INT32_MAX - 5, 0, {.goldAdded = 100}, INT32_MAX, 0, {"gold 2147483647"}},
      {"level at its limit", 0, INT32_MAX, {.goldAdded = 1, .levelsAdded = 1}, 1, INT32_MAX, {"gold 1"}},
      {"a huge amount", 7, 0, {.goldAdded = INT64_MAX}, INT32_MAX, 0, {"gold 2147483647"}},
      {"a price past the balance", 7, 0, {.goldAdded = INT64_MIN}, 0, 0, {"gold 0"}},
      {"nothing", 7, 1, {}, 7, 1, {}},
      {"a buy", 50, 0, {.goldAdded = -20, .setsUpgrade = true, .upgradeType = UpgradeType::Boost, .upgradeLevel = 3},
       30, 0, {"gold 30", "upgrade 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ForgetProfile();
    UserData user;
    user.gold = c.gold;
    user.level = c.level;
    EventLog log(user);
    std::vector<std::string> storedAtEvents;
    // Notes the stored text at the moment of each event, to be compared with the finished profile
    // below.
    auto seen = [&] { storedAtEvents.push_back(PreferenceStore::GetString(UserData::databaseKey, "")); };
    user.OnChangeGold.Subscribe([&](int32_t) { seen(); });
    user.OnChangeLevel.Subscribe([&](int32_t) { seen(); });
    user.OnUpgradeCharacter.Subscribe([&](UpgradeType) { seen(); });
    user.Change(c.change);
    EXPECT_EQ(user.gold, c.expectedGold);
    EXPECT_EQ(user.level, c.expectedLevel);
    EXPECT_EQ(log.lines, c.events);
    // During the gold event the stored text must already hold the new level and upgrade too, so a
    // handler never sees half a change on record. SetUpgradeLevel works the other way round and
    // raises before it saves.
    for (const std::string& text : storedAtEvents) EXPECT_EQ(text, UserData::ToStoredText(user)) << "saved whole first";
    EXPECT_EQ(PreferenceStore::HasKey(UserData::databaseKey), !c.events.empty());
  }
}

TEST_F(UserDataTest, ABuyTakesThePriceAndRaisesTheLevelInOneSaveOrDoesNothing) {
  // The price stands in the row of the level being bought, so going from level 0 to 1 costs what
  // row 1 says.
  const int32_t price = UpgradeManager::GetSpeed(1).cost;
  // With a price of 0 the case "one coin short" would start at -1 gold and no longer test a near
  // miss.
  ASSERT_GT(price, 0);
  struct Case {
    const char* name;
    int32_t gold, speedLevel;
    bool bought;
  };
  const int32_t max = UpgradeManager::GetMaxLevel(UpgradeType::Speed);
  // The last case has all the gold a profile can hold, so only the end of the table can be the
  // reason for the refusal.
  const Case cases[] = {
      {"exactly the price", price, 0, true},
      {"one coin short", price - 1, 0, false},
      {"at the top of the table", INT32_MAX, max, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // GameManager keeps the profile it has loaded, so it must be dropped and the store emptied
    // before User() can give each case a new one.
    StaticState::ResetAll();
    testing::ForgetProfile();
    UserData& user = GameManager::User();
    // Direct writes leave the store empty, which lets the HasKey check below show that a refused
    // buy saves nothing.
    user.gold = c.gold;
    user.upgradeData.speedLevel = c.speedLevel;
    std::string storedAtGold;
    user.OnChangeGold.Subscribe([&](int32_t) { storedAtGold = PreferenceStore::GetString(UserData::databaseKey, ""); });
    EXPECT_EQ(UpgradeManager::BuyUpgrade(UpgradeType::Speed), c.bought);
    if (c.bought) {
      EXPECT_EQ(user.gold, c.gold - price);
      EXPECT_EQ(user.upgradeData.speedLevel, c.speedLevel + 1);
      EXPECT_EQ(storedAtGold, UserData::ToStoredText(user)) << "the price and the level in one save";
    } else {
      EXPECT_EQ(user.gold, c.gold);
      EXPECT_EQ(user.upgradeData.speedLevel, c.speedLevel);
      EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
    }
  }
}

// A missing key is an ordinary first start and is not mended or written back, whereas a stored
// text "null" counts as damage.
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
  // Removes the stored text only. Whoever wants an empty profile must also drop the one in memory,
  // because its next save brings everything back.
  UserData::CleanData();
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
  EXPECT_EQ(user.level, 6) << "the profile in memory is left alone";
  // Only the gold changes here, but a save writes the whole profile, so level 6 and speed 2 return
  // to the store with it.
  user.Gold(15);
  Json stored = Stored();
  EXPECT_EQ(stored["level"], 6);
  EXPECT_EQ(stored["gold"], 15);
  EXPECT_EQ(stored["upgradeData"]["speedLevel"], 2);
  UserData::CleanData();  // nothing stored: nothing happens
  EXPECT_FALSE(PreferenceStore::HasKey(UserData::databaseKey));
}

TEST_F(UserDataTest, GameManagerLoadsTheStoredProfileOnceAndKeepsIt) {
  UserData stored;
  stored.level = 2;
  stored.gold = 30;
  UserData::SaveData(stored);
  UserData& first = GameManager::User();
  EXPECT_EQ(first.level, 2);
  EXPECT_EQ(first.gold, 30);
  // Changes the store behind the manager's back; level 9 must not show up in the profile that is
  // already loaded.
  PreferenceStore::SetString(UserData::databaseKey, R"({"level": 9})");
  // The same object is handed out each time, so references to it stay good until the static state
  // is reset.
  EXPECT_EQ(&GameManager::User(), &first);
  EXPECT_EQ(GameManager::User().level, 2) << "never reloaded";
}

TEST_F(UserDataTest, ResettingTheGameDropsTheProfileAndItsSubscribers) {
  int raised = 0;
  GameManager::User().OnChangeGold.Subscribe([&](int32_t) { ++raised; });
  // Destroys the profile together with its handler list, so earlier references to it must not be
  // used any more, and whoever wants events has to subscribe again.
  StaticState::ResetAll();
  testing::ForgetProfile();
  GameManager::User().Gold(5);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(GameManager::User().gold, 5);
}

}  // namespace
}  // namespace updraft::game
