#pragma once
// Short vibrations on race events, and the player's switch for them. The
// switch is kept under "Haptic_Prefs" (1 on, 0 off; absent means on). On a
// device without a vibrator haptics read as off and every call is ignored.
#include "engine/core/Event.h"
#include "game/services/HapticStrength.h"

namespace updraft::game {

class HapticManager {
 public:
  static constexpr const char* preferenceKey = "Haptic_Prefs";

  // The device has a vibrator.
  static bool Active();
  // The device has a vibrator and the player's switch is on.
  static bool Enabled();
  // Saves the switch and raises OnChangeEnable, changed or not.
  static void Enabled(bool value);

  // 5 ms (Soft), 15 ms (Medium) or 25 ms (Hard); any other value gets the
  // platform's default short vibration. Nothing when haptics are off.
  static void Call(HapticStrength strenght);

  static Event<bool> OnChangeEnable;

  // Vibration lengths in milliseconds.
  static constexpr int kSoftMs = 5, kMediumMs = 15, kHardMs = 25;

  // State: read through Active and Enabled, which start the manager first.
  static bool isInitialized;
  static bool active;   // the device has a vibrator (asked once)
  static bool enabled;  // the player's switch

 private:
  static void Initialize();
  static void Save();
  static void Load();
};

}  // namespace updraft::game
