#pragma once
// The key-value store the profile and the other saved selections live in.
#if __has_include("engine/io/PreferenceStore.h")
#include "engine/io/PreferenceStore.h"
#else
// Until the engine's store lands: the same calls on an in-memory table, so
// the game builds and its tests run. Nothing reaches the disk.
#include <map>
#include <string>

namespace updraft {
class PreferenceStore {
 public:
  static void SetString(const std::string& key, const std::string& value) { Strings()[key] = value; Ints().erase(key); }
  static std::string GetString(const std::string& key, const std::string& fallback = "") {
    auto it = Strings().find(key);
    return it == Strings().end() ? fallback : it->second;
  }
  static void SetInt(const std::string& key, int value) { Ints()[key] = value; Strings().erase(key); }
  static int GetInt(const std::string& key, int fallback = 0) {
    auto it = Ints().find(key);
    return it == Ints().end() ? fallback : it->second;
  }
  static bool HasKey(const std::string& key) { return Strings().count(key) || Ints().count(key); }
  static void DeleteKey(const std::string& key) { Strings().erase(key); Ints().erase(key); }
  static void DeleteAll() { Strings().clear(); Ints().clear(); }
  static void Save() {}

 private:
  static std::map<std::string, std::string>& Strings() { static std::map<std::string, std::string> m; return m; }
  static std::map<std::string, int>& Ints() { static std::map<std::string, int> m; return m; }
};
}  // namespace updraft
#endif
