#pragma once
// The browser's vibration call (navigator.vibrate) as the game's vibrator.
// Phones' browsers that have one buzz; a desktop browser, or one that keeps
// the call from pages, has none and says so. A browser vibrates only after
// the player's first touch of the page; before that the calls do nothing.
//
// The browser's patterns start with a buzz and play once, the game's start
// with a pause and may loop back to an index: a pattern is sent with a 0 ms
// buzz in front, and a looping one is sent again from its loop index (again
// with a 0 ms buzz in front when that is a pause) each time it has played,
// until Cancel.
#include <memory>

#include "engine/platform/Vibrator.h"

namespace updraft::web {

class BrowserVibrator : public Vibrator {
 public:
  bool HasVibrator() override;
  void Vibrate(int64_t milliseconds) override;
  void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
  void VibrateDefault() override;
  void Cancel() override;

  // The platform's short buzz, in milliseconds.
  static constexpr int64_t kDefaultMs = 20;
};

}  // namespace updraft::web
