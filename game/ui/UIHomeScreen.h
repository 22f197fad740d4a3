#pragma once
// The home screen between races: the level, the coin counter and the three
// upgrade buttons (and the haptics switch). Buying happens only here.
#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/progression/UpgradeType.h"
#include "game/ui/UIScreen.h"

namespace updraft::game {

class UIHomeScreen : public UIScreenContent {
  UPDRAFT_COMPONENT(UIHomeScreen)
 public:
  Ref<Text> level;

  void Visit(FieldVisitor& v) override;
  void Initialize() override;
  void Disable() override;
  void OnDestroy() override;
  // "LEVEL {0}" with the one-based level.
  void UpdateLevel(int32_t value);
};

// One upgrade for sale: its level, the price of the next level (or "MAX")
// and whether the player can afford it, in the enabled or disabled looks.
class UIUpgradeButton : public Component {
  UPDRAFT_COMPONENT(UIUpgradeButton)
 public:
  UpgradeType type = UpgradeType::Speed;
  Ref<Image> background;
  Ref<Text> label;
  Ref<Text> level;
  Ref<Text> price;
  Ref<Button> button;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override { Initialize(); }
  void OnDisable() override { Disable(); }

  void Initialize();
  void Disable();
  void UpdateUserResource(int32_t value);
  void UpdateTypeView();
  void UpdateContentView();
  int32_t GetLevelCost(int32_t level) const;
  void BuyUpgrade();
  // Whether the shown price is affordable (what the last refresh found).
  bool affordable() const { return affordable_; }

 private:
  bool affordable_ = false;
};

// The coin counter.
class UIUserResource : public Component {
  UPDRAFT_COMPONENT(UIUserResource)
 public:
  Ref<Text> coinText;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void SetGold(int32_t value);
};

}  // namespace updraft::game
