#pragma once
// The receipt on the game-over panel: how the coins were made, one row per
// part, as the reward rules worked them out (labels in one column, amounts
// in the other). A landing lists the race value, the placing and landing
// bonuses, the coins collected and the total; a crash lists the race value,
// the share of the level flown, the coins and the total.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "game/progression/RewardBreakdown.h"

namespace updraft::game {

class UIRewardReceipt : public Component {
  UPDRAFT_COMPONENT(UIRewardReceipt)
 public:
  Ref<Text> labels;
  Ref<Text> values;

  void Visit(FieldVisitor& v) override;
  void Show(const RewardBreakdown& reward);

  // The rows as "label|amount" lines (what Show writes, for tests and logs).
  static std::string Rows(const RewardBreakdown& reward);
};

}  // namespace updraft::game
