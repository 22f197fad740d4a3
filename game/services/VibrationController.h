#pragma once
// The one door to the phone's vibrator. The backend is picked on first use:
// the Android vibrator service on Android, otherwise whatever the app
// installed (a rumbling controller in the window app, the browser's
// vibration call on the web), and "no vibrator" when nothing was.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/Vibrator.h"

namespace updraft::game {

class VibrationController {
 public:
  static bool HasVibrator();
  static void Vibrate(int64_t milliseconds);
  static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
  // The platform's default short vibration.
  static void Vibrate();
  static void Cancel();

  static void VibratePop() { Vibrate(15); }
  static void VibratePeek() { Vibrate(25); }
  // Two 5 ms pulses 5 ms apart.
  static void VibrateNope() { Vibrate({0, 5, 5, 5}, -1); }

  // Apps and tests: replaces the backend (null: back to the platform's own).
  static void SetBackend(std::shared_ptr<Vibrator> backend);
  static Vibrator& Backend();
};

// The platform's own backend: the Android vibrator service in Android
// builds, nothing elsewhere.
std::shared_ptr<Vibrator> CreatePlatformVibrator();

}  // namespace updraft::game
