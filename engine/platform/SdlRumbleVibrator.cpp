/*
 * Finds the first joystick that can rumble and plays each vibration request on it as a single
 * full-strength pulse. Create hands the open device to the new object, whose destructor closes it
 * and then shuts the joystick subsystem down only if Create started it.
 */
#include "engine/platform/SdlRumbleVibrator.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace updraft {

std::unique_ptr<SdlRumbleVibrator> SdlRumbleVibrator::Create() {
  bool ownsSubsystem = false;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
    ownsSubsystem = true;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (!joystick) continue;
    if (SDL_JoystickHasRumble(joystick)) {
      const char* name = SDL_JoystickName(joystick);
      Log::Info("Vibration: rumble through {}", name ? name : "a joystick");
      return std::unique_ptr<SdlRumbleVibrator>(new SdlRumbleVibrator(joystick, ownsSubsystem));
    }
    SDL_JoystickClose(joystick);
  }
  if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return nullptr;
}

SdlRumbleVibrator::~SdlRumbleVibrator() {
  if (joystick_) SDL_JoystickClose(joystick_);
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlRumbleVibrator::Vibrate(int64_t milliseconds) {
  if (milliseconds <= 0) return;
  // Capped at ten seconds, which also keeps the narrowing to Uint32 from wrapping.
  const Uint32 ms = static_cast<Uint32>(std::min<int64_t>(milliseconds, 10'000));
  // Both motors at full strength: the pulses are a few milliseconds long.
  SDL_JoystickRumble(joystick_, 0xFFFF, 0xFFFF, ms);
}

void SdlRumbleVibrator::Vibrate(const std::vector<int64_t>& pattern, int) {
  int64_t on = 0;
  // On-times sit at the odd indexes: 0,5,5,5 gives one pulse of 10 ms. Negative entries count as
  // 0, and a sum of 0 starts nothing.
  for (size_t i = 1; i < pattern.size(); i += 2) on += std::max<int64_t>(pattern[i], 0);
  Vibrate(on);
}

void SdlRumbleVibrator::VibrateDefault() { Vibrate(kDefaultMilliseconds); }

void SdlRumbleVibrator::Cancel() { SDL_JoystickRumble(joystick_, 0, 0, 0); }

}  // namespace updraft
