/*
 * Rewrites the game's pause-first vibration patterns as buzz-first lists and plays them through
 * navigator.vibrate. Both Vibrate overloads end in js_vibrate, which plays the first list and
 * then, for a looping pattern, sets a timer that sends the repeat list again.
 * Module.vibrationTimer is the state shared between calls: a new play or a cancel clears it first,
 * so two loops don't run side by side.
 */
#include "engine/platform/web/BrowserVibrator.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

namespace updraft::web {
namespace {

// clang-format off
EM_JS(int, js_has_vibrator, (), {
  return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0;
});

// Plays `first` (durations for navigator.vibrate, buzz first), then, when
// `againCount` > 0, `again` after each play until cancelled.
EM_JS(void, js_vibrate, (const double* first, int count, const double* again, int againCount), {
  if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return;
  if (Module.vibrationTimer) { clearTimeout(Module.vibrationTimer); Module.vibrationTimer = null; }
  function read(at, n) {
    var list = [];
    // Copied out of the wasm heap at once, because the C++ arrays are gone by the time a timer
    // replays the list. Shifting the byte address by 3 gives an index in 8-byte doubles.
    for (var i = 0; i < n; ++i) list.push(HEAPF64[(at >> 3) + i]);
    return list;
  }
  var loop = againCount > 0 ? read(again, againCount) : null;
  function play(list) {
    try { navigator.vibrate(list); } catch (e) { return; }
    var total = list.reduce(function(a, b) { return a + b; }, 0);
    // A list that adds up to 0 ends the loop, which would otherwise re-arm with no delay. {0, 100,
    // 50} is followed by the repeat list after 150 ms.
    if (loop && total > 0) Module.vibrationTimer = setTimeout(function() { play(loop); }, total);
  }
  play(read(first, count));
});

// The timer has to go too: vibrate(0) stops the current buzz, but a pending timer would start the
// next round.
EM_JS(void, js_cancel_vibration, (), {
  if (Module.vibrationTimer) { clearTimeout(Module.vibrationTimer); Module.vibrationTimer = null; }
  try { if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(0); } catch (e) {}
});
// clang-format on

// The game's durations from `from` on (a pause first when `from` is even)
// as the browser's list, which starts with a buzz.
std::vector<double> BrowserList(const std::vector<int64_t>& pattern, size_t from) {
  // For {100, 50, 200}, `from` 0 gives {0, 100, 50, 200} and `from` 1 gives {50, 200}. Negative
  // durations count as 0.
  std::vector<double> list;
  if (from % 2 == 0) list.push_back(0.0);
  for (size_t i = from; i < pattern.size(); ++i) list.push_back(static_cast<double>(std::max<int64_t>(pattern[i], 0)));
  return list;
}

}  // namespace

bool BrowserVibrator::HasVibrator() { return js_has_vibrator() != 0; }

void BrowserVibrator::Vibrate(int64_t milliseconds) {
  if (milliseconds <= 0) return;
  const double buzz = static_cast<double>(milliseconds);
  js_vibrate(&buzz, 1, nullptr, 0);
}

void BrowserVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
  if (pattern.empty()) return;
  const std::vector<double> first = BrowserList(pattern, 0);
  std::vector<double> again;
  // A repeat outside the pattern, such as -1, leaves `again` empty, and the pattern plays once.
  if (repeat >= 0 && repeat < static_cast<int>(pattern.size())) again = BrowserList(pattern, static_cast<size_t>(repeat));
  js_vibrate(first.data(), static_cast<int>(first.size()), again.data(), static_cast<int>(again.size()));
}

void BrowserVibrator::VibrateDefault() { Vibrate(kDefaultMs); }

void BrowserVibrator::Cancel() { js_cancel_vibration(); }

}  // namespace updraft::web
