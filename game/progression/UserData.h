#pragma once
// The player's one persistent profile: level reached, coin balance, tutorial
// flag and the three upgrade levels. Every change is written straight through
// to the preference store under "PlayerData" and flushed.
#include <cstdint>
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

  // The stored profile, or a new one when nothing (readable) is stored.
  static UserData GetData();
  static void SaveData(const UserData& user);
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
};

}  // namespace updraft::game
