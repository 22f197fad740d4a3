/*
 * Turns a worked-out reward into rows of label and amount. MakeRows is the one source of the rows:
 * Show splits them into two text columns and Rows joins them into lines, so both give the same
 * content.
 */
#include "game/ui/UIRewardReceipt.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/ui/StringUtils.h"

namespace updraft::game {

namespace {
using Row = std::pair<std::string, std::string>;

// Changes only a to z; other bytes pass through as they are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::vector<Row> MakeRows(const RewardBreakdown& r) {
  std::vector<Row> rows;
  rows.emplace_back("RACE VALUE", std::to_string(r.raceValue));
  if (r.crashed) {
    // Bonuses a crash still earns (none with the usual settings), then the
    // share of the race's value the distance flown pays.
    if (r.placingBonus) rows.emplace_back("PLACE BONUS", fmt::format("+{}", r.placingBonus));
    if (r.landingBonus) rows.emplace_back("LANDING BONUS", fmt::format("+{}", r.landingBonus));
    // The small addition keeps rounding from costing a percent: 28.9999 becomes 29.0009 and prints
    // 29, while 28.9 still prints 28.
    const int percent = static_cast<int>(std::floor(r.levelProgress * 100.0f + 1e-3f));
    rows.emplace_back(fmt::format("LEVEL FLOWN {}%", percent), std::to_string(r.total - r.coinValue));
  } else {
    // Placing counts from 0, so 2 is written as 3 with its suffix in capitals; a negative placing
    // gives a plain PLACE BONUS.
    const std::string place = r.placing >= 0 ? fmt::format("{}{} PLACE", r.placing + 1,
                                                           Upper(StringUtils::GetCardinalNumberExtension(r.placing + 1)))
                                             : "PLACE";
    rows.emplace_back(place + " BONUS", fmt::format("+{}", r.placingBonus));
    const std::string landing =
        r.landingRegion == AirstripRegionType::Unknown ? "LANDING BONUS" : Upper(ToString(r.landingRegion)) + " LANDING";
    rows.emplace_back(landing, fmt::format("+{}", r.landingBonus));
  }
  rows.emplace_back(fmt::format("COINS x{}", r.collectedCoins), fmt::format("+{}", r.coinValue));
  rows.emplace_back("TOTAL", std::to_string(r.total));
  return rows;
}
}  // namespace

void UIRewardReceipt::Visit(FieldVisitor& v) {
  Field(v, "labels", labels);
  Field(v, "values", values);
}

std::string UIRewardReceipt::Rows(const RewardBreakdown& reward) {
  std::string out;
  for (const auto& [label, amount] : MakeRows(reward)) out += label + "|" + amount + "\n";
  return out;
}

void UIRewardReceipt::Show(const RewardBreakdown& reward) {
  std::string left, right;
  // Each row adds one line to both columns, so a label and its amount stay level. The line break
  // goes before a row, which leaves none at the end.
  for (const auto& [label, amount] : MakeRows(reward)) {
    left += (left.empty() ? "" : "\n") + label;
    right += (right.empty() ? "" : "\n") + amount;
  }
  if (Text* t = labels.get()) t->SetText(left);
  if (Text* t = values.get()) t->SetText(right);
}

}  // namespace updraft::game
