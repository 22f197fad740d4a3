#include "game/progression/UserData.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/PreferenceStore.h"

namespace updraft::game {

UserData::UserData(const UserData& other)
    : level(other.level), gold(other.gold), tutorial(other.tutorial), upgradeData(other.upgradeData) {}

UserData& UserData::operator=(const UserData& other) {
  level = other.level;
  gold = other.gold;
  tutorial = other.tutorial;
  upgradeData = other.upgradeData;
  return *this;
}

UserData::UserData(UserData&& other) noexcept = default;
UserData& UserData::operator=(UserData&& other) noexcept = default;

void UserData::Level(int32_t value) {
  if (value == level) return;
  level = std::max(value, 0);
  SaveData(*this);
  OnChangeLevel.Raise(level);
}

void UserData::Gold(int32_t value) {
  if (value == gold) return;
  gold = std::max(value, 0);
  SaveData(*this);
  OnChangeGold.Raise(gold);
}

void UserData::Tutorial(bool value) {
  if (value == tutorial) return;
  tutorial = value;
  SaveData(*this);
}

int32_t UserData::GetUpgradeLevel(UpgradeType type) const {
  switch (type) {
    case UpgradeType::Speed: return upgradeData.speedLevel;
    case UpgradeType::Boost: return upgradeData.boostLevel;
    case UpgradeType::Offline_Earning: return upgradeData.offlineEarningLevel;
  }
  return 0;
}

void UserData::SetUpgradeLevel(UpgradeType type, int32_t newLevel) {
  switch (type) {
    case UpgradeType::Speed: upgradeData.speedLevel = newLevel; break;
    case UpgradeType::Boost: upgradeData.boostLevel = newLevel; break;
    case UpgradeType::Offline_Earning: upgradeData.offlineEarningLevel = newLevel; break;
  }
  OnUpgradeCharacter.Raise(type);
  SaveData(*this);
}

std::string UserData::ToStoredText(const UserData& user) {
  // Written by hand so the keys keep the field order.
  nlohmann::ordered_json upgrades;
  upgrades["speedLevel"] = user.upgradeData.speedLevel;
  upgrades["boostLevel"] = user.upgradeData.boostLevel;
  upgrades["offlineEarningLevel"] = user.upgradeData.offlineEarningLevel;
  nlohmann::ordered_json j;
  j["level"] = user.level;
  j["gold"] = user.gold;
  j["tutorial"] = user.tutorial;
  j["upgradeData"] = std::move(upgrades);
  return j.dump();
}

bool UserData::FromStoredText(const std::string& text, UserData& user) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  UserData read = GetDummy();
  FromJson(j, read, databaseKey);
  user = read;
  return true;
}

UserData UserData::GetDummy() { return UserData{}; }

UserData UserData::GetData() {
  if (!PreferenceStore::HasKey(databaseKey)) return GetDummy();
  std::string text = PreferenceStore::GetString(databaseKey, "");
  UserData user;
  if (FromStoredText(text, user)) return user;
  // Keep the unreadable text aside rather than lose it with the next save.
  Log::Error("Stored profile \"{}\" is unreadable; starting a new profile (old text kept under \"{}\")",
             databaseKey, corruptKey);
  PreferenceStore::SetString(corruptKey, text);
  PreferenceStore::Save();
  return GetDummy();
}

void UserData::SaveData(const UserData& user) {
  PreferenceStore::SetString(databaseKey, ToStoredText(user));
  PreferenceStore::Save();
}

void UserData::CleanData() {
  if (!PreferenceStore::HasKey(databaseKey)) return;
  PreferenceStore::DeleteKey(databaseKey);
  PreferenceStore::Save();
}

}  // namespace updraft::game
