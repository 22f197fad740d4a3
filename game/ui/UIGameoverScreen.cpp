/*
 * Fills the two end-of-race panels and sends the player back to the home state. Register ties the
 * panels to the crash and gameover events, and each handler shows its own panel, hides the other
 * and writes placing, coins, receipt and landing report. The touchdown figures are read from the
 * user's racer, the receipt from GameplayManager::lastReward, so both must already describe this
 * race when the event is raised. The button's listener has a shorter life: Initialize adds it and
 * Disable removes it.
 */
#include "game/ui/UIGameoverScreen.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/CountUpText.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/StringUtils.h"

namespace updraft::game {

namespace {
std::string Upper(std::string s) {
  // The cast to unsigned char is needed: std::toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The user's racer, when it still exists.
CharacterBehaviour* UserRacer() {
  // The entry and its character are tested separately, because an entry can outlive its racer or
  // have none yet.
  auto user = GameplayManager::UserPlayer();
  return user ? user->character.get() : nullptr;
}

void SetActive(GameObject* go, bool state) {
  if (go) go->SetActive(state);
}

// The coins earned: written at once, then counted up from 0 when the text
// carries a counter.
void ShowReward(Text* text, int32_t coinReward) {
  if (!text) return;
  text->SetText(std::to_string(coinReward));
  if (auto* counter = text->gameObject().GetComponent<CountUpText>()) counter->CountTo(0, coinReward);
}
}  // namespace

void UIGameoverScreen::Visit(FieldVisitor& v) {
  UIScreenContent::Visit(v);
  Field(v, "gameoverContent", gameoverContent);
  Field(v, "gameoverPlacingNumber", gameoverPlacingNumber);
  Field(v, "gameoverPlacingInitials", gameoverPlacingInitials);
  Field(v, "gameoverRewardValue", gameoverRewardValue);
  Field(v, "gameoverRewardBonusMessage", gameoverRewardBonusMessage);
  Field(v, "gameoverLandingMessageModels", gameoverLandingMessageModels);
  Field(v, "crashContent", crashContent);
  Field(v, "crashPlacingNumber", crashPlacingNumber);
  Field(v, "crashPlacingInitials", crashPlacingInitials);
  Field(v, "crashRewardValue", crashRewardValue);
  Field(v, "continueButton", continueButton);
  Field(v, "gameoverReceipt", gameoverReceipt);
  Field(v, "gameoverLandingReport", gameoverLandingReport);
  Field(v, "crashReceipt", crashReceipt);
  Field(v, "crashLandingReport", crashLandingReport);
}

void UIGameoverScreen::Register() {
  // Dropping the old subscriptions first lets Register run twice without each event being handled
  // twice.
  Unregister();
  crashSub_ = GameplayManager::OnCrash.Subscribe(this, &UIGameoverScreen::SetCrash);
  gameoverSub_ = GameplayManager::OnGameover.Subscribe(this, &UIGameoverScreen::SetGameover);
}

void UIGameoverScreen::Unregister() {
  if (crashSub_) GameplayManager::OnCrash.Unsubscribe(crashSub_);
  if (gameoverSub_) GameplayManager::OnGameover.Unsubscribe(gameoverSub_);
  // 0 stands for "not subscribed", so a second Unregister, as from OnDestroy, does nothing.
  crashSub_ = gameoverSub_ = 0;
}

void UIGameoverScreen::OnDestroy() {
  Unregister();
  Disable();
}

void UIGameoverScreen::Initialize() {
  if (Button* b = continueButton.get()) {
    // Clearing first keeps one ContinueGameplay call per tap however often the screen is
    // initialized. It also drops listeners added by other code.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(this, &UIGameoverScreen::ContinueGameplay);
  }
}

void UIGameoverScreen::Disable() {
  if (Button* b = continueButton.get()) b->onClick.RemoveAllListeners();
}

void UIGameoverScreen::ContinueGameplay() { GameplayManager::SetGameplayState(GameplayState::Home_Waiting); }

std::string UIGameoverScreen::LandingReport(float pitch, float limit, AirstripRegionType region) {
  // Rounding is for display only; the comparison below uses the exact pitch. With a limit of 25, a
  // pitch of 24.6 prints as 25 and still gets its zone, while exactly 25.0 is already too steep.
  const int nose = static_cast<int>(std::lround(pitch));
  // The limit is named only when it was passed: beside a grade it read as
  // if a nose inside the limit should have graded better.
  if (pitch >= limit) return fmt::format("Nose {}\u00b0 (limit {}\u00b0) \u00b7 TOO STEEP", nose, static_cast<int>(std::lround(limit)));
  // Steepness is tested before the region, so a nose past the limit reads TOO STEEP whatever
  // region is passed.
  if (region == AirstripRegionType::Unknown) return fmt::format("Nose {}\u00b0 \u00b7 OFF THE STRIP", nose);
  return fmt::format("Nose {}\u00b0 \u00b7 {} ZONE", nose, Upper(ToString(region)));
}

void UIGameoverScreen::SetGameover(int32_t placing, int32_t coinReward, AirstripRegionType landingType) {
  // Both panels are set each time, so whichever event came last decides what is seen, even if the
  // previous race ended the other way.
  SetActive(gameoverContent.get(), true);
  SetActive(crashContent.get(), false);
  StringUtils::SetPlacingText(gameoverPlacingNumber.get(), gameoverPlacingInitials.get(), placing);
  ShowReward(gameoverRewardValue.get(), coinReward);
  if (UIRewardReceipt* receipt = gameoverReceipt.get()) receipt->Show(GameplayManager::lastReward);
  if (Text* report = gameoverLandingReport.get()) {
    CharacterBehaviour* racer = UserRacer();
    // The pitch is only used once the racer has touched down; otherwise the report is hidden, so
    // no figure from an earlier race stays on screen.
    const bool known = racer && racer->touchedDown;
    report->gameObject().SetActive(known);
    if (known) report->SetText(LandingReport(racer->touchdownPitch, racer->settings.landingCrashMaxAngle, landingType));
  }
  Text* bonus = gameoverRewardBonusMessage.get();
  if (!bonus) return;
  const std::string* message = nullptr;
  // The first row for the region wins; later rows with the same type are ignored.
  for (const LandingRewardMessage& row : gameoverLandingMessageModels)
    if (row.type == landingType) {
      message = &row.message;
      break;
    }
  // A region without a row and a row with an empty text both hide the message. The other branch
  // must switch it back on, since an earlier landing may have hidden it.
  if (!message || message->empty()) {
    bonus->gameObject().SetActive(false);
  } else {
    bonus->gameObject().SetActive(true);
    bonus->SetText(Upper(*message));
  }
}

void UIGameoverScreen::SetCrash(int32_t placing, int32_t coinReward, float) {
  SetActive(crashContent.get(), true);
  SetActive(gameoverContent.get(), false);
  // A racer that was never placed (a crash on the run-up) has no placing to
  // show; "0 TH" would read as a fault.
  const bool placed = placing >= 0;
  // Set in both directions, so that texts hidden by one unplaced crash return at the next placed
  // one.
  if (Text* t = crashPlacingNumber.get()) t->gameObject().SetActive(placed);
  if (Text* t = crashPlacingInitials.get()) t->gameObject().SetActive(placed);
  if (placed) StringUtils::SetPlacingText(crashPlacingNumber.get(), crashPlacingInitials.get(), placing);
  ShowReward(crashRewardValue.get(), coinReward);
  if (UIRewardReceipt* receipt = crashReceipt.get()) receipt->Show(GameplayManager::lastReward);
  if (Text* report = crashLandingReport.get()) {
    // Only a touchdown that was too steep has a report worth reading.
    CharacterBehaviour* racer = UserRacer();
    // The same comparison as in LandingReport, so the report shown here takes the TOO STEEP branch
    // and the Unknown region passed below is never printed.
    const bool steep = racer && racer->touchedDown && racer->touchdownPitch >= racer->settings.landingCrashMaxAngle;
    report->gameObject().SetActive(steep);
    if (steep)
      report->SetText(LandingReport(racer->touchdownPitch, racer->settings.landingCrashMaxAngle, AirstripRegionType::Unknown));
  }
}

}  // namespace updraft::game
