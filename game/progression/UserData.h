#pragma once
// The player's one persistent profile: level reached, coin balance, tutorial
// flag and the three upgrade levels. Every change is written straight through
// to the preference store under "PlayerData" and flushed, before the call
// returns; ChangeInBackground and the tutorial flag are flushed by the store's
// writing thread instead, so a race's frame never waits for the disk.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/io/Fields.h"
#include "engine/io/JsonFields.h"
#include "game/progression/UpgradeType.h"

namespace updraft::game {

// The three upgrade levels; each is a row index into its upgrade table.
struct UpgradeUserData {
  int32_t speedLevel = 0;
  int32_t boostLevel = 0;
  int32_t offlineEarningLevel = 0;

  void Visit(FieldVisitor& v) {
    Field(v, "speedLevel", speedLevel);
    Field(v, "boostLevel", boostLevel);
    Field(v, "offlineEarningLevel", offlineEarningLevel);
  }
  bool operator==(const UpgradeUserData&) const = default;
};

// Several profile changes made together: they are applied at once, saved in
// one write (so a kill or a power cut keeps all of them or none), and only
// then reported through the profile's events. Amounts are added in 64 bits
// and the results saturate inside 0 .. INT32_MAX.
struct ProfileChange {
  int64_t goldAdded = 0;    // may be negative (a price paid)
  int64_t levelsAdded = 0;  // 1 after a won race
  bool setsUpgrade = false;
  UpgradeType upgradeType = UpgradeType::Speed;
  int32_t upgradeLevel = 0;
};

class UserData {
 public:
  static constexpr const char* databaseKey = "PlayerData";
  // Where an unreadable stored profile is kept aside instead of being lost.
  static constexpr const char* corruptKey = "PlayerData.corrupt";

  // Stored fields, in stored order.
  int32_t level = 0;
  int32_t gold = 0;
  bool tutorial = false;
  UpgradeUserData upgradeData;

  // Raised after the change has been saved.
  Event<int32_t> OnChangeGold;
  Event<int32_t> OnChangeLevel;
  // Raised before the change is saved.
  Event<UpgradeType> OnUpgradeCharacter;

  void Visit(FieldVisitor& v) {
    Field(v, "level", level);
    Field(v, "gold", gold);
    Field(v, "tutorial", tutorial);
    Field(v, "upgradeData", upgradeData);
  }

  int32_t Level() const { return level; }
  void Level(int32_t value);
  int32_t Gold() const { return gold; }
  void Gold(int32_t value);
  bool Tutorial() const { return tutorial; }
  void Tutorial(bool value);

  int32_t GetUpgradeLevel(UpgradeType type) const;
  void SetUpgradeLevel(UpgradeType type, int32_t newLevel);

  // Applies `change`, saves once, then raises OnChangeGold (balance changed),
  // OnChangeLevel (level changed) and OnUpgradeCharacter (an upgrade was set),
  // in that order. Returns what the save returned.
  bool Change(const ProfileChange& change);
  // The same, for a change made inside a race's frame (its result): the
  // values and the events are the same at once, the write is the store's
  // writing thread's. `onSaved` (optional) runs on that thread once the
  // profile is on disk (true) or the save failed (false, logged; the next
  // save writes it), with the profile as saved.
  using OnSaved = std::function<void(bool saved, const UserData& asSaved)>;
  void ChangeInBackground(const ProfileChange& change, OnSaved onSaved = {});
  // Adds coins (or takes them, for a negative amount) without wrapping.
  void AddGold(int64_t amount);

  // `value + amount` kept inside 0 .. INT32_MAX.
  static int32_t SaturatingAdd(int32_t value, int64_t amount);

  // The stored profile, or a new one when nothing (readable) is stored.
  static UserData GetData();
  // Writes the profile under "PlayerData" and flushes; true when it is on disk.
  static bool SaveData(const UserData& user);
  // Stores the profile and has the store's writing thread write it (see
  // ChangeInBackground).
  static void SaveDataInBackground(const UserData& user, OnSaved onSaved = {});
  static void CleanData();

  // The stored text of a profile: one JSON object, keys in field order.
  static std::string ToStoredText(const UserData& user);
  // Reads a stored text; false (and `user` untouched) when it holds no
  // profile object.
  static bool FromStoredText(const std::string& text, UserData& user);

  UserData() = default;
  // Copies carry the stored fields only; subscribers stay with the original.
  UserData(const UserData& other);
  UserData& operator=(const UserData& other);
  UserData(UserData&& other) noexcept;
  UserData& operator=(UserData&& other) noexcept;

 private:
  static UserData GetDummy();
  // Change's work; saved in the background when `inBackground` is set.
  bool Apply(const ProfileChange& change, OnSaved inBackground);
};

}  // namespace updraft::game
