/*
 * Keeps the player's profile in memory and in the preference store as one JSON text. Setters and
 * Change update the fields, save, and raise events; Change groups several updates into a single
 * save. Loading reads the text slot by slot, so one damaged value does not cost the others:
 * GetData fills gaps from the backup copy, then from defaults, and writes the mended profile back.
 * The slot table, IntOf and ToStoredText describe the same fields and must be changed together.
 */
#include "game/progression/UserData.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/PreferenceStore.h"

namespace updraft::game {

// Copies only the four stored values, not the events, so a snapshot carries no listeners with it.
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
  // Clamped at 0 and saved before the event goes out, so a listener that reads the store finds the
  // new level there.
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
  // Set during the first race: a kill before it is on disk only shows the
  // lesson again.
  SaveDataInBackground(*this);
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

int32_t UserData::SaturatingAdd(int32_t value, int64_t amount) {
  // Both operands fit easily in 64 bits unless `amount` is near its own
  // limits; those saturate first.
  const int64_t limit = INT32_MAX;
  // An amount of 2^32 either way already pushes any 32-bit value past an end of the range, so this
  // clamp cannot alter the result, only keep the sum from overflowing.
  const int64_t clampedAmount = std::clamp<int64_t>(amount, -2 * limit - 2, 2 * limit + 2);
  // The result stays in 0 to INT32_MAX: 100 - 250 gives 0, and adding to a full balance leaves it
  // full.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + clampedAmount, 0, limit));
}

bool UserData::Change(const ProfileChange& change) { return Apply(change, nullptr); }

void UserData::ChangeInBackground(const ProfileChange& change, OnSaved onSaved) {
  // Apply takes an empty callback to mean a save in the foreground, so a caller without one gets a
  // callback that does nothing.
  Apply(change, onSaved ? std::move(onSaved) : OnSaved([](bool, const UserData&) {}));
}

// Shared by both kinds of change. The result is the outcome of a foreground save; for a background
// save it is simply true, and the callback reports the outcome.
bool UserData::Apply(const ProfileChange& change, OnSaved inBackground) {
  const int32_t oldGold = gold;
  const int32_t oldLevel = level;
  if (change.goldAdded != 0) gold = SaturatingAdd(gold, change.goldAdded);
  if (change.levelsAdded != 0) level = SaturatingAdd(level, change.levelsAdded);
  if (change.setsUpgrade) {
    switch (change.upgradeType) {
      case UpgradeType::Speed: upgradeData.speedLevel = change.upgradeLevel; break;
      case UpgradeType::Boost: upgradeData.boostLevel = change.upgradeLevel; break;
      case UpgradeType::Offline_Earning: upgradeData.offlineEarningLevel = change.upgradeLevel; break;
    }
  }
  // Compared after clamping, so coins added to a full balance count as no change. Setting an
  // upgrade counts even if the level is the same.
  const bool changed = gold != oldGold || level != oldLevel || change.setsUpgrade;
  if (!changed) {
    // Called right here, before Apply returns, so a caller must be ready for its callback during
    // the call itself.
    if (inBackground) inBackground(true, *this);  // nothing new to write
    return true;
  }
  bool saved = true;
  if (inBackground)
    SaveDataInBackground(*this, std::move(inBackground));
  else
    saved = SaveData(*this);
  // Events wait until all fields are set and the save is made or handed over, so a listener never
  // sees the coins gone without the upgrade they bought.
  if (gold != oldGold) OnChangeGold.Raise(gold);
  if (level != oldLevel) OnChangeLevel.Raise(level);
  if (change.setsUpgrade) OnUpgradeCharacter.Raise(change.upgradeType);
  return saved;
}

// When the balance does not move, nothing is saved; OfflineEarningController::Collect relies on
// this and saves the clock itself in that case.
void UserData::AddGold(int64_t amount) { Change(ProfileChange{.goldAdded = amount}); }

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
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// One stored value of the profile, by its place in the stored object.
struct Slot {
  const char* name;   // for log lines: "gold", "upgradeData.boostLevel"
  const char* group;  // the nested object holding it, or nullptr
  const char* key;
  bool boolean;
};
// The position in this table is the slot number used by IntOf and by StoredProfile::values; moving
// a row without changing IntOf would load values into the wrong fields.
constexpr Slot kSlots[] = {
    {"level", nullptr, "level", false},
    {"gold", nullptr, "gold", false},
    {"tutorial", nullptr, "tutorial", true},
    {"upgradeData.speedLevel", "upgradeData", "speedLevel", false},
    {"upgradeData.boostLevel", "upgradeData", "boostLevel", false},
    {"upgradeData.offlineEarningLevel", "upgradeData", "offlineEarningLevel", false},
};
constexpr size_t kSlotCount = std::size(kSlots);

// Slot 2, the boolean, must not be passed in: it would fall to the default and yield
// offlineEarningLevel. Assign deals with it first.
int32_t& IntOf(UserData& u, size_t slot) {
  switch (slot) {
    case 0: return u.level;
    case 1: return u.gold;
    case 3: return u.upgradeData.speedLevel;
    case 4: return u.upgradeData.boostLevel;
    default: return u.upgradeData.offlineEarningLevel;
  }
}

// The stored text read field by field: a value is missing when its key is
// absent or holds the wrong kind of value.
struct StoredProfile {
  bool isObject = false;
  std::array<std::optional<int64_t>, kSlotCount> values;

  bool Whole() const {
    return isObject && std::all_of(values.begin(), values.end(), [](auto& v) { return v.has_value(); });
  }
  std::string Missing() const {
    std::string names;
    for (size_t i = 0; i < kSlotCount; ++i)
      if (!values[i]) names += (names.empty() ? "" : ", ") + std::string(kSlots[i].name);
    return names;
  }
};

std::optional<int64_t> ReadSlot(const Json& j, const Slot& slot) {
  const Json* node = &j;
  if (slot.group) {
    auto group = j.find(slot.group);
    // A nested object that is absent or of another kind makes each of its slots missing, while the
    // top-level ones can still be read.
    if (group == j.end() || !group->is_object()) return std::nullopt;
    node = &*group;
  }
  auto it = node->find(slot.key);
  if (it == node->end()) return std::nullopt;
  if (slot.boolean) {
    if (!it->is_boolean()) return std::nullopt;
    return it->get<bool>() ? 1 : 0;
  }
  // Tested first because the library also counts unsigned numbers as integers. A value above
  // INT64_MAX is capped here, as it could otherwise turn negative and be clamped to 0 instead of
  // the maximum.
  if (it->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX));
  if (it->is_number_integer()) return it->get<int64_t>();
  // Fractional numbers end here too: 5.0 counts as missing, not as 5.
  return std::nullopt;
}

StoredProfile ReadStored(const std::string& text) {
  StoredProfile stored;
  // The last argument turns exceptions off; malformed text comes back as a discarded value and so
  // as a profile with no object.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return stored;
  stored.isObject = true;
  for (size_t i = 0; i < kSlotCount; ++i) stored.values[i] = ReadSlot(j, kSlots[i]);
  return stored;
}

// Writes one read value into the profile; integers outside 0 .. INT32_MAX
// (a negative level would make winning cost coins) are clamped with a log line.
void Assign(UserData& user, size_t slot, int64_t value, const char* where) {
  if (kSlots[slot].boolean) {
    user.tutorial = value != 0;
    return;
  }
  // A stored 3000000000 becomes 2147483647, and -4 becomes 0.
  const int64_t clamped = std::clamp<int64_t>(value, 0, INT32_MAX);
  if (clamped != value)
    Log::Error("Stored profile{}: \"{}\" = {} is out of range; using {}", where, kSlots[slot].name, value, clamped);
  IntOf(user, slot) = static_cast<int32_t>(clamped);
}

}  // namespace

bool UserData::FromStoredText(const std::string& text, UserData& user) {
  StoredProfile stored = ReadStored(text);
  if (!stored.isObject) return false;
  // Built apart from `user`, on top of the defaults, so slots missing from the text get default
  // values and not whatever `user` held before.
  UserData read = GetDummy();
  for (size_t i = 0; i < kSlotCount; ++i)
    if (stored.values[i]) Assign(read, i, *stored.values[i], "");
  user = read;
  return true;
}

UserData UserData::GetDummy() { return UserData{}; }

// Never fails: it returns the stored profile when whole, a fresh one on a first run, and otherwise
// a mended one that it has also saved.
UserData UserData::GetData() {
  const bool present = PreferenceStore::HasKey(databaseKey);
  const std::string text = present ? PreferenceStore::GetString(databaseKey, "") : std::string();
  StoredProfile stored = present ? ReadStored(text) : StoredProfile{};
  // A whole profile is returned without touching the backup or writing anything, even if a value
  // was clamped on the way.
  if (stored.Whole()) {
    UserData user = GetDummy();
    for (size_t i = 0; i < kSlotCount; ++i) Assign(user, i, *stored.values[i], "");
    return user;
  }

  // Something is missing: the last good copy of the store fills what it can.
  std::optional<std::string> backupText = PreferenceStore::GetBackupString(databaseKey);
  StoredProfile backup = backupText ? ReadStored(*backupText) : StoredProfile{};
  // Nothing is written for a first run; the key appears with the first save.
  if (!present && !backup.isObject) return GetDummy();  // a first run

  if (!present) {
    Log::Error("Stored profile \"{}\" is missing from the preferences; using the last good copy", databaseKey);
  } else if (!stored.isObject) {
    Log::Error("Stored profile \"{}\" is unreadable; {} (old text kept under \"{}\")", databaseKey,
               backup.isObject ? "using the last good copy" : "starting a new profile", corruptKey);
  } else {
    Log::Error("Stored profile \"{}\" is damaged (missing or wrong: {}); {} (old text kept under \"{}\")",
               databaseKey, stored.Missing(),
               backup.isObject ? "taking those from the last good copy" : "those start afresh", corruptKey);
  }
  UserData user = GetDummy();
  std::string reset;
  // Each slot is settled by itself. If the text has level 7 but no gold, and the backup has level
  // 6 and gold 250, the result is level 7 with 250 gold.
  for (size_t i = 0; i < kSlotCount; ++i) {
    if (stored.values[i]) {
      Assign(user, i, *stored.values[i], "");
    } else if (backup.values[i]) {
      Assign(user, i, *backup.values[i], " (last good copy)");
    } else if (present || backup.isObject) {
      reset += (reset.empty() ? "" : ", ") + std::string(kSlots[i].name);
    }
  }
  // Without a readable backup the messages above have already said that the values start afresh.
  if (!reset.empty() && backup.isObject) Log::Error("Stored profile \"{}\": no good copy of {}; those start afresh", databaseKey, reset);

  // Keep the damaged text aside and write the mended profile at once, so the
  // damaged file never becomes the last good copy.
  if (present) PreferenceStore::SetString(corruptKey, text);
  PreferenceStore::KeepBackup();
  SaveData(user);
  return user;
}

bool UserData::SaveData(const UserData& user) {
  PreferenceStore::SetString(databaseKey, ToStoredText(user));
  return PreferenceStore::Save();
}

void UserData::SaveDataInBackground(const UserData& user, OnSaved onSaved) {
  // The store holds the new text from here on, so later reads see it even while the write is still
  // under way.
  PreferenceStore::SetString(databaseKey, ToStoredText(user));
  if (!onSaved) {
    PreferenceStore::SaveInBackground();
    return;
  }
  // The callback gets a copy taken now, because the live profile may change before the write ends.
  PreferenceStore::SaveInBackground([asSaved = UserData(user), onSaved = std::move(onSaved)](bool saved) {
    onSaved(saved, asSaved);
  });
}

// Removes the stored text only. A profile already in memory keeps its values, and its next save
// creates the key again.
void UserData::CleanData() {
  if (!PreferenceStore::HasKey(databaseKey)) return;
  PreferenceStore::DeleteKey(databaseKey);
  PreferenceStore::Save();
}

}  // namespace updraft::game
