/*
 * Runs the home screen's level title, upgrade buttons and coin counter. Each part writes its
 * current value when it is enabled and then follows an event of the user data, dropping that
 * subscription when disabled. A purchase goes from the button's click through BuyUpgrade to
 * UpgradeManager, and the button then redraws itself from the user data. Stored levels are
 * zero-based and shown one higher.
 */
#include "game/ui/UIHomeScreen.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game {

// ---------------------------------------------------------------------------
// The home screen
// ---------------------------------------------------------------------------
void UIHomeScreen::Visit(FieldVisitor& v) {
  UIScreenContent::Visit(v);
  Field(v, "level", level);
}

void UIHomeScreen::Initialize() {
  UserData& user = GameManager::User();
  // The event reports only later changes, so the present level is written by hand first.
  UpdateLevel(user.level);
  // Removing before adding keeps a single subscription when Initialize runs again without a
  // Disable between.
  user.OnChangeLevel.Unsubscribe(this, &UIHomeScreen::UpdateLevel);
  user.OnChangeLevel.Subscribe(this, &UIHomeScreen::UpdateLevel);
}

void UIHomeScreen::Disable() { GameManager::User().OnChangeLevel.Unsubscribe(this, &UIHomeScreen::UpdateLevel); }

void UIHomeScreen::OnDestroy() { Disable(); }

void UIHomeScreen::UpdateLevel(int32_t value) {
  if (Text* t = level.get()) t->SetText(fmt::format("LEVEL {}", value + 1));
}

// ---------------------------------------------------------------------------
// Upgrade buttons
// ---------------------------------------------------------------------------
namespace {
// The user's zero-based level for one kind of upgrade; 0 for a value outside the cases.
int32_t CurrentLevel(UpgradeType type) {
  const UpgradeUserData& u = GameManager::User().upgradeData;
  switch (type) {
    case UpgradeType::Speed: return u.speedLevel;
    case UpgradeType::Boost: return u.boostLevel;
    case UpgradeType::Offline_Earning: return u.offlineEarningLevel;
  }
  return 0;
}
}  // namespace

void UIUpgradeButton::Visit(FieldVisitor& v) {
  // "type" names the component in scene files, so the kind is authored as "upgradeType".
  Field(v, "upgradeType", type);
  Field(v, "background", background);
  Field(v, "label", label);
  Field(v, "level", level);
  Field(v, "price", price);
  Field(v, "button", button);
}

void UIUpgradeButton::Initialize() {
  // The label's wording depends only on the type, so it is set once here, while its colour follows
  // affordability and is refreshed with the rest.
  UpdateTypeView();
  UpdateContentView();
  UserData& user = GameManager::User();
  user.OnChangeGold.Unsubscribe(this, &UIUpgradeButton::UpdateUserResource);
  user.OnChangeGold.Subscribe(this, &UIUpgradeButton::UpdateUserResource);
}

void UIUpgradeButton::Disable() {
  GameManager::User().OnChangeGold.Unsubscribe(this, &UIUpgradeButton::UpdateUserResource);
}

// The new amount is ignored because the refresh reads the gold, the level and the cost afresh.
void UIUpgradeButton::UpdateUserResource(int32_t) { UpdateContentView(); }

void UIUpgradeButton::UpdateTypeView() {
  if (Text* t = label.get()) t->SetText(UpgradeManager::GetUpgradeButtonView(type).label);
}

int32_t UIUpgradeButton::GetLevelCost(int32_t lvl) const {
  switch (type) {
    case UpgradeType::Speed: return UpgradeManager::GetSpeed(lvl).cost;
    case UpgradeType::Boost: return UpgradeManager::GetBoost(lvl).cost;
    case UpgradeType::Offline_Earning: return UpgradeManager::GetOfflineEarning(lvl).cost;
  }
  return -1;
}

void UIUpgradeButton::UpdateContentView() {
  const int32_t current = CurrentLevel(type);
  if (Text* t = level.get()) t->SetText(fmt::format("LVL. {}", current + 1));
  std::string priceText = "MAX";
  affordable_ = false;
  // CanUpgrade is asked about the level held now, but the price is that of the next one. At stored
  // level 2 the button shows "LVL. 3" and the cost of level 3; with a cost of 100, exactly 100
  // gold is enough. When no upgrade is left, "MAX" and the disabled look stay.
  if (UpgradeManager::CanUpgrade(type, static_cast<float>(current))) {
    const int32_t cost = GetLevelCost(current + 1);
    priceText = fmt::format("$ {}", cost);
    affordable_ = GameManager::User().gold >= cost;
  }
  if (Text* t = price.get()) t->SetText(priceText);
  const UpgradeButtonView view = UpgradeManager::GetUpgradeButtonView(type);
  if (Image* bg = background.get()) {
    const std::string& path = affordable_ ? view.background.path() : view.disableBackground.path();
    // The path is replaced only when it differs, so a refresh that changes nothing leaves the
    // sprite alone.
    if (bg->sprite.path() != path) bg->sprite.SetPath(path);
  }
  if (Text* t = label.get()) t->color = affordable_ ? view.labelColor : view.disableLabelColor;
  if (Button* b = button.get()) {
    // The listener is rebuilt on each refresh: one when affordable, none otherwise, so a
    // disabled-looking button has no purchase attached. Listeners added elsewhere to this button
    // are lost here.
    b->onClick.RemoveAllListeners();
    if (affordable_) b->onClick.AddListener(this, &UIUpgradeButton::BuyUpgrade);
  }
}

void UIUpgradeButton::BuyUpgrade() {
  // Only between races: a tap that reaches a button of a screen on its way
  // out buys nothing.
  if (GameplayManager::state != GameplayState::Home_Waiting) return;
  // The price and the new level are saved in one write before any event
  // reports them, so a kill never keeps one without the other.
  UpgradeManager::BuyUpgrade(type);
  // Redraws without relying on a gold event from the purchase. This runs inside the button's own
  // onClick call and replaces its listeners while that call is still under way.
  UpdateContentView();
}

// ---------------------------------------------------------------------------
// Coin counter
// ---------------------------------------------------------------------------
void UIUserResource::Visit(FieldVisitor& v) { Field(v, "coinText", coinText); }

void UIUserResource::OnEnable() {
  UserData& user = GameManager::User();
  // Shows the gold held now; coins may have changed while the counter was disabled and not
  // subscribed.
  SetGold(user.gold);
  user.OnChangeGold.Unsubscribe(this, &UIUserResource::SetGold);
  user.OnChangeGold.Subscribe(this, &UIUserResource::SetGold);
}

void UIUserResource::OnDisable() { GameManager::User().OnChangeGold.Unsubscribe(this, &UIUserResource::SetGold); }

void UIUserResource::SetGold(int32_t value) {
  if (Text* t = coinText.get()) t->SetText(std::to_string(value));
}

}  // namespace updraft::game
