#pragma once
// The stored offline clock under "Offline_Date": when the player last left
// (or came back, or collected), and the absence not yet paid out.
//
// The time is kept as UTC in one fixed form, "2026-12-23T14:05:09.1234567Z",
// so a change of time zone, daylight saving or device language between
// leaving and coming back neither pays nor withholds hours.
#include <cstdint>
#include <optional>
#include <string>

namespace updraft::game {

struct OfflineDate {
  std::string disconnectDateJson;  // UTC, FormatUtc form
  double accumulatedTime = 0;      // seconds of absence carried forward

  // {"disconnectDateJson": "...", "accumulatedTime": 12.5}, keys in this order.
  std::string ToStoredText() const;
  // Nothing when the text is not such an object. A missing or unusable
  // accumulatedTime reads as 0.
  static std::optional<OfflineDate> FromStoredText(const std::string& text);

  static std::string FormatUtc(int64_t utcTicks);
  // Reads the FormatUtc form only; nothing for anything else.
  static std::optional<int64_t> ParseUtc(const std::string& text);
};

}  // namespace updraft::game
