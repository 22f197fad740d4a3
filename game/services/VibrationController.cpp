/*
 * Passes each vibration call on to one shared backend, which is chosen at first use and then kept.
 * An installed backend wins over the platform's own. A reset of the static state drops it, so the
 * next call chooses again.
 */
#include "game/services/VibrationController.h"

#include "engine/core/StaticState.h"

namespace updraft::game {
namespace {

std::shared_ptr<Vibrator>& Current() {
  static std::shared_ptr<Vibrator> backend;
  return backend;
}
StaticReset reset_([] { Current().reset(); });

}  // namespace

#ifndef __ANDROID__
std::shared_ptr<Vibrator> CreatePlatformVibrator() { return std::make_shared<NoVibrator>(); }
#endif

Vibrator& VibrationController::Backend() {
  auto& backend = Current();
  if (!backend) backend = CreatePlatformVibrator();
  // The reference returned below needs an object, so a factory that gives null is covered here.
  if (!backend) backend = std::make_shared<NoVibrator>();
  return *backend;
}

void VibrationController::SetBackend(std::shared_ptr<Vibrator> backend) { Current() = std::move(backend); }

bool VibrationController::HasVibrator() { return Backend().HasVibrator(); }
void VibrationController::Vibrate(int64_t milliseconds) { Backend().Vibrate(milliseconds); }
void VibrationController::Vibrate(const std::vector<int64_t>& pattern, int repeat) { Backend().Vibrate(pattern, repeat); }
void VibrationController::Vibrate() { Backend().VibrateDefault(); }
void VibrationController::Cancel() { Backend().Cancel(); }

}  // namespace updraft::game
