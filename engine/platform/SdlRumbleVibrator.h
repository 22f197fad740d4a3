#pragma once
// Buzzes through a game controller or joystick that can rumble, where the
// machine has one plugged in. Create() opens the first such device and
// gives nothing when there is none (the game then has no vibrator).
#include <memory>

#include "engine/platform/Vibrator.h"

struct _SDL_Joystick;

namespace updraft {

class SdlRumbleVibrator : public Vibrator {
 public:
  // Opens SDL's joystick subsystem if it is not open yet and looks for a
  // device that rumbles; nothing when none is plugged in.
  static std::unique_ptr<SdlRumbleVibrator> Create();
  ~SdlRumbleVibrator() override;

  bool HasVibrator() override { return true; }
  void Vibrate(int64_t milliseconds) override;
  // A rumble is one pulse and cannot wait, so a pattern plays as one pulse
  // as long as its on-times together.
  void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
  void VibrateDefault() override;
  void Cancel() override;

  static constexpr int64_t kDefaultMilliseconds = 20;

 private:
  explicit SdlRumbleVibrator(_SDL_Joystick* joystick, bool ownsSubsystem)
      : joystick_(joystick), ownsSubsystem_(ownsSubsystem) {}
  _SDL_Joystick* joystick_;
  bool ownsSubsystem_;
};

}  // namespace updraft
