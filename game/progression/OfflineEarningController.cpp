#include "game/progression/OfflineEarningController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/progression/GameManager.h"
#include "game/progression/OfflineDate.h"
#include "game/progression/UpgradeManager.h"

namespace updraft::game {

bool OfflineEarningController::connected = false;
double OfflineEarningController::uncollectedTime = 0;

namespace {
StaticReset reset_([] {
  OfflineEarningController::connected = false;
  OfflineEarningController::uncollectedTime = 0;
});
}  // namespace

std::vector<const OfflineEarningController*>& OfflineEarningController::Live() {
  static std::vector<const OfflineEarningController*> live;
  return live;
}

OfflineEarningController::OfflineEarningController() { Live().push_back(this); }

OfflineEarningController::~OfflineEarningController() { std::erase(Live(), this); }

bool OfflineEarningController::AnyPopupShownIn(const Scene& scene) {
  for (const OfflineEarningController* c : Live()) {
    // What a walk of the scene would skip: other scenes, removed objects
    // (until the end of the frame), inactive ones.
    if (!c->isActiveAndEnabled() || c->IsDestroyed()) continue;
    const GameObject& o = c->gameObject();
    if (&o.scene() != &scene || o.IsDestroyed() || !o.activeInHierarchy()) continue;
    const Animator* popup = c->screenContent.get();
    if (popup && popup->GetBool("Enable")) return true;
  }
  return false;
}

void OfflineEarningController::Visit(FieldVisitor& v) {
  Field(v, "screenContent", screenContent);
  Field(v, "earningCount", earningCount);
  Field(v, "collectButton", collectButton);
}

void OfflineEarningController::Login() {
  if (connected) return;
  connected = true;
  if (PreferenceStore::HasKey(dataKey)) RegisterOfflineDate(ReadAbsence());
  // Anchored again now: a kill before the next logout cannot pay this gap twice.
  SaveDate(uncollectedTime);
}

void OfflineEarningController::Logout() {
  if (!connected) return;
  connected = false;
  SaveDate(uncollectedTime);
}

double OfflineEarningController::ReadAbsence() {
  const std::string text = PreferenceStore::GetString(dataKey);
  auto stored = OfflineDate::FromStoredText(text);
  if (!stored) {
    Log::Error("Offline earnings: the stored record \"{}\" cannot be read; the absence counts as 0 s", text);
    return 0.0;
  }
  auto then = OfflineDate::ParseUtc(stored->disconnectDateJson);
  if (!then) {
    Log::Error("Offline earnings: the stored departure time \"{}\" cannot be read; the absence counts as 0 s",
               stored->disconnectDateJson);
    return stored->accumulatedTime;
  }
  // A clock set back gives a negative gap, taken off the carried time.
  return Clock::SecondsBetween(*then, Clock::UtcNowTicks()) + stored->accumulatedTime;
}

void OfflineEarningController::SetDate(double accumulated) {
  OfflineDate date{OfflineDate::FormatUtc(Clock::UtcNowTicks()), accumulated};
  PreferenceStore::SetString(dataKey, date.ToStoredText());
}

void OfflineEarningController::SaveDate(double accumulated) {
  SetDate(accumulated);
  PreferenceStore::Save();
}

void OfflineEarningController::RegisterOfflineDate(double secondsTime) {
  uncollectedTime = secondsTime;
  // Paid for at most the table's maxSecondsTime however far the clock moved.
  const int32_t reward = UpgradeManager::CollectOfflineEarnings(secondsTime);
  if (reward > 0) {
    UpdateEarningPopup(reward);
    SetEarningPopup(true);
  }
}

void OfflineEarningController::UpdateEarningPopup(int earningReward) {
  if (auto* count = earningCount.get()) count->SetText(std::to_string(earningReward));
  if (auto* button = collectButton.get()) {
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this, earningReward] { Collect(earningReward); });
  }
}

void OfflineEarningController::Collect(int earningReward) {
  uncollectedTime = 0;
  // Paid: the next absence starts now. The coins and the new clock are one
  // save, so a kill between two saves cannot keep the coins and the old
  // clock (which would pay the same absence again).
  SetDate(0.0);
  UserData& user = GameManager::User();
  const int32_t before = user.gold;
  user.AddGold(earningReward);
  if (user.gold == before) PreferenceStore::Save();  // no coins to save: the clock alone
  if (auto* button = collectButton.get()) button->onClick.RemoveAllListeners();
  SetEarningPopup(false);
}

void OfflineEarningController::SetEarningPopup(bool state) {
  if (auto* popup = screenContent.get()) popup->SetBool("Enable", state);
}

}  // namespace updraft::game
