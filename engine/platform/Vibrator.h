#pragma once
// The phone's vibrator, as the game sees it: whether there is one, a buzz of
// some milliseconds, a pattern, the platform's default short buzz, and a stop.
// Backends: NoVibrator (a machine without one), SdlRumbleVibrator (a game
// controller that can rumble), the Android vibrator service (Android builds
// only), a browser's vibration call (web builds), and RecordingVibrator for
// tests. Header only: the game holds a backend without linking the window.
#include <cstdint>
#include <string>
#include <vector>

namespace updraft {

class Vibrator {
 public:
  virtual ~Vibrator() = default;
  virtual bool HasVibrator() = 0;
  virtual void Vibrate(int64_t milliseconds) = 0;
  // Alternating off and on durations in milliseconds, starting with off;
  // `repeat` is the index to loop back to, -1 to play once.
  virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
  // The platform's own short buzz.
  virtual void VibrateDefault() = 0;
  virtual void Cancel() = 0;
};

// A machine without a vibrator: it says so and ignores every call.
class NoVibrator : public Vibrator {
 public:
  bool HasVibrator() override { return false; }
  void Vibrate(int64_t) override {}
  void Vibrate(const std::vector<int64_t>&, int) override {}
  void VibrateDefault() override {}
  void Cancel() override {}
};

// Writes down every call, for tests: "vibrate 15", "pattern 0,5,5,5 -1",
// "default", "cancel".
class RecordingVibrator : public Vibrator {
 public:
  explicit RecordingVibrator(bool hasVibrator = true) : hasVibrator_(hasVibrator) {}
  bool HasVibrator() override { return hasVibrator_; }
  void Vibrate(int64_t milliseconds) override { calls.push_back("vibrate " + std::to_string(milliseconds)); }
  void Vibrate(const std::vector<int64_t>& pattern, int repeat) override {
    std::string line = "pattern ";
    for (size_t i = 0; i < pattern.size(); ++i) line += (i ? "," : "") + std::to_string(pattern[i]);
    calls.push_back(line + " " + std::to_string(repeat));
  }
  void VibrateDefault() override { calls.push_back("default"); }
  void Cancel() override { calls.push_back("cancel"); }

  std::vector<std::string> calls;

 private:
  bool hasVibrator_;
};

}  // namespace updraft
