/*
 * Keeps the haptics switch and turns a strength into a vibration length. The public calls all pass
 * through Initialize, which asks once whether the device can vibrate and loads the stored switch,
 * so callers need no start-up order of their own. A write sets the flag, stores it and only then
 * raises the event, so a listener that reads the switch back sees the new value.
 */
#include "game/services/HapticManager.h"

#include "engine/core/StaticState.h"
#include "engine/io/PreferenceStore.h"
#include "game/services/VibrationController.h"

namespace updraft::game {

bool HapticManager::isInitialized = false;
bool HapticManager::active = false;
bool HapticManager::enabled = false;
Event<bool> HapticManager::OnChangeEnable;

namespace {
StaticReset reset_([] {
  HapticManager::isInitialized = false;
  HapticManager::active = false;
  HapticManager::enabled = false;
  HapticManager::OnChangeEnable.Clear();
});
}  // namespace

void HapticManager::Initialize() {
  if (isInitialized) return;
  isInitialized = true;
  active = VibrationController::HasVibrator();
  Load();
}

bool HapticManager::Active() {
  Initialize();
  return active;
}

bool HapticManager::Enabled() {
  Initialize();
  return active && enabled;
}

void HapticManager::Enabled(bool value) {
  Initialize();
  enabled = value;
  Save();
  OnChangeEnable.Raise(enabled);
}

void HapticManager::Call(HapticStrength strenght) {
  if (!Active() || !Enabled()) return;
  switch (strenght) {
    case HapticStrength::Soft: VibrationController::Vibrate(kSoftMs); break;
    case HapticStrength::Medium: VibrationController::Vibrate(kMediumMs); break;
    case HapticStrength::Hard: VibrationController::Vibrate(kHardMs); break;
    default: VibrationController::Vibrate(); break;
  }
}

void HapticManager::Save() {
  PreferenceStore::SetInt(preferenceKey, enabled ? 1 : 0);
  PreferenceStore::Save();
}

void HapticManager::Load() {
  // A stored 1 reads as on and any other stored number as off.
  enabled = !PreferenceStore::HasKey(preferenceKey) || PreferenceStore::GetInt(preferenceKey, 0) == 1;
}

}  // namespace updraft::game
