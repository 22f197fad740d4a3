/*
 * Keeps the race screen's progress bar and placing panel in step with the player. Two paths feed
 * it: each frame the racer's position is turned into progress and the panel's visibility is
 * decided, while the placing text changes only when the player's entry raises OnChangePlacing.
 */
#include "game/ui/UIGameplayScreen.h"

#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"
#include "game/ui/StringUtils.h"

namespace updraft::game {

void LevelProgressController::Visit(FieldVisitor& v) {
  Field(v, "progressSlider", progressSlider);
  Field(v, "placingNumber", placingNumber);
  Field(v, "placingInitials", placingInitials);
  Field(v, "placingContent", placingContent);
}

void LevelProgressController::Initialize() {
  // The float argument picks the overload that only sets the slider.
  UpdateProgress(0.0f);
  if (auto user = GameplayManager::UserPlayer()) {
    StringUtils::SetPlacingText(placingNumber.get(), placingInitials.get(), user->placement);
    // Unsubscribing first prevents a double subscription to the same entry. An older, different
    // entry is let go only by Disable, so that must run before a new one is followed.
    user->OnChangePlacing.Unsubscribe(this, &LevelProgressController::UpdatePlacing);
    user->OnChangePlacing.Subscribe(this, &LevelProgressController::UpdatePlacing);
    subscribed_ = user;
  } else {
    // Without an entry the texts start at placing 0, which reads "1" "ST".
    StringUtils::SetPlacingText(placingNumber.get(), placingInitials.get(), 0);
  }
  UpdatePlacingView(false);
}

void LevelProgressController::Disable() {
  // The weak pointer does not keep a finished race's entry alive; if it is gone, there is nothing
  // to unsubscribe from.
  if (auto entry = subscribed_.lock()) entry->OnChangePlacing.Unsubscribe(this, &LevelProgressController::UpdatePlacing);
  subscribed_.reset();
}

void LevelProgressController::UpdateProgress() {
  bool show = GameplayManager::state == GameplayState::Flying;
  auto user = GameplayManager::UserPlayer();
  if (CharacterBehaviour* racer = user ? user->character.get() : nullptr) {
    UpdateProgress(LevelConstructor::GetLevelProgress(racer->transform().position()));
    show = show && racer->behaviourState == CharacterState::Flying;
  }
  UpdatePlacingView(show);
}

void LevelProgressController::Behaviour(float) { UpdateProgress(); }

void LevelProgressController::UpdateProgress(float progress) {
  if (Slider* s = progressSlider.get()) s->SetValue(progress);
}

void LevelProgressController::UpdatePlacing(int32_t placing) {
  StringUtils::SetPlacingText(placingNumber.get(), placingInitials.get(), placing);
}

void LevelProgressController::UpdatePlacingView(bool state) {
  // Called every frame, so the animator is touched only when the state changes.
  if (state == showPlacing) return;
  showPlacing = state;
  if (Animator* a = placingContent.get()) a->SetBool("Enable", state);
}

}  // namespace updraft::game
