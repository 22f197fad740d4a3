/*
 * Turns a double into comma-grouped digits, working on the absolute value and adding the sign
 * last.
 */
#include "game/records/NumberFormat.h"

#include <cmath>

#include <fmt/format.h>

namespace updraft::game {

std::string FormatWholeNumber(double value) {
  if (!std::isfinite(value)) return "0";
  const double rounded = std::round(value);  // half away from zero
  // Tested after rounding: -0.4 rounds to -0.0, which is not below zero, and gives "0".
  const bool negative = rounded < 0;
  std::string digits = fmt::format("{:.0f}", std::fabs(rounded));
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // 1234567 gets a comma at i = 1 (6 digits left) and i = 4 (3 left).
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return negative ? "-" + grouped : grouped;
}

}  // namespace updraft::game
