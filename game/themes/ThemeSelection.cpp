/*
 * Turns a theme selection into JSON text for storage and back. Reading starts from a default
 * selection and lets the keys it finds overwrite it; one value of the wrong kind or range rejects
 * the whole text, so a caller gets a complete selection or nothing.
 */
#include <nlohmann/json.hpp>

#include "game/themes/ThemeData.h"

namespace updraft::game {
namespace {

// An unset list is written as [], not null, so it reads back as a list that is set but empty.
nlohmann::ordered_json List(const std::optional<std::vector<int32_t>>& list) {
  auto array = nlohmann::ordered_json::array();
  if (list)
    for (int32_t i : *list) array.push_back(i);
  return array;
}

bool ReadInt(const nlohmann::json& j, const char* key, int32_t& out) {
  auto it = j.find(key);
  // A missing key is no failure: out keeps the default it came with.
  if (it == j.end()) return true;
  if (!it->is_number_integer()) return false;
  const int64_t v = it->get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool ReadList(const nlohmann::json& j, const char* key, std::optional<std::vector<int32_t>>& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  std::vector<int32_t> list;
  for (const auto& e : *it) {
    if (!e.is_number_integer()) return false;
    const int64_t v = e.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    list.push_back(static_cast<int32_t>(v));
  }
  out = std::move(list);
  return true;
}

}  // namespace

std::string ThemeSelection::ToStoredText() const {
  nlohmann::ordered_json j;
  j["selectTheme"] = selectTheme;
  j["possibleTheme"] = List(possibleTheme);
  j["bakedLevel"] = bakedLevel;
  j["selectGlider"] = selectGlider;
  j["possivelGlider"] = List(possivelGlider);
  j["upgradeCount"] = upgradeCount;
  return j.dump();
}

std::optional<ThemeSelection> ThemeSelection::FromStoredText(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  // Parsing is told not to throw, so malformed text arrives as a discarded value. Without the
  // object test, [] would pass as all defaults, since find on an array finds nothing.
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  ThemeSelection s;
  if (!ReadInt(j, "selectTheme", s.selectTheme) || !ReadList(j, "possibleTheme", s.possibleTheme) ||
      !ReadInt(j, "bakedLevel", s.bakedLevel) || !ReadInt(j, "selectGlider", s.selectGlider) ||
      !ReadList(j, "possivelGlider", s.possivelGlider) || !ReadInt(j, "upgradeCount", s.upgradeCount))
    return std::nullopt;
  return s;
}

}  // namespace updraft::game
