/*
 * Converts the offline record to and from JSON text, and UTC ticks to and from a fixed-width date
 * text. The two pairs are independent: FromStoredText accepts any string as the date, and ParseUtc
 * is what checks one.
 */
#include "game/progression/OfflineDate.h"

#include <cctype>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/io/Clock.h"

namespace updraft::game {

std::string OfflineDate::ToStoredText() const {
  nlohmann::ordered_json j;
  j["disconnectDateJson"] = disconnectDateJson;
  // JSON has no NaN or infinity, so such a value is stored as 0.
  j["accumulatedTime"] = std::isfinite(accumulatedTime) ? accumulatedTime : 0.0;
  return j.dump();
}

std::optional<OfflineDate> OfflineDate::FromStoredText(const std::string& text) {
  // With exceptions turned off, malformed text yields a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  OfflineDate date;
  // A missing or wrongly typed field keeps its default instead of failing the whole record.
  if (auto it = j.find("disconnectDateJson"); it != j.end() && it->is_string()) date.disconnectDateJson = *it;
  if (auto it = j.find("accumulatedTime"); it != j.end() && it->is_number()) {
    const double value = it->get<double>();
    date.accumulatedTime = std::isfinite(value) ? value : 0.0;
  }
  return date;
}

std::string OfflineDate::FormatUtc(int64_t utcTicks) {
  const DateTime d = Clock::ToDateTime(utcTicks);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", d.year, d.month, d.day, d.hour, d.minute, d.second,
                     d.subTicks);
}

std::optional<int64_t> OfflineDate::ParseUtc(const std::string& text) {
  // Exactly "yyyy-MM-ddTHH:mm:ss.fffffffZ".
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd.dddddddZ";
  // sizeof counts the terminating zero, hence the minus 1.
  if (text.size() != sizeof(kShape) - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // The shape check has already proved these positions are digits, so stoll has a number to read.
  auto number = [&](size_t at, size_t count) { return std::stoll(text.substr(at, count)); };
  DateTime d;
  d.year = static_cast<int>(number(0, 4));
  d.month = static_cast<int>(number(5, 2));
  d.day = static_cast<int>(number(8, 2));
  d.hour = static_cast<int>(number(11, 2));
  d.minute = static_cast<int>(number(14, 2));
  d.second = static_cast<int>(number(17, 2));
  d.subTicks = number(20, 7);
  // The shape alone would admit month 13, so the values are checked before conversion to ticks.
  if (!Clock::IsValid(d)) return std::nullopt;
  return Clock::ToTicks(d);
}

}  // namespace updraft::game
