#pragma once
// Game time in whole ticks. A tick advances scaled game time by
// kTickSeconds * timeScale; real time advances by what the platform measured
// (or kTickSeconds when the simulator and tests drive the clock).
#include <cstdint>

namespace updraft {

class Time {
 public:
  static constexpr float kTickSeconds = 1.0f / 60.0f;

  // Scaled game time in seconds since start, and this tick's scaled step.
  static float time() { return time_; }
  static float deltaTime() { return deltaTime_; }
  // Real (unscaled) time and step.
  static float realtimeSinceStartup() { return realTime_; }
  static float unscaledDeltaTime() { return realDelta_; }
  static float timeScale() { return timeScale_; }
  static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  static int64_t frameCount() { return frameCount_; }
  static int64_t tickCount() { return tickCount_; }

  // Engine only: advance by one tick. Game time is the tick sum, so runs with
  // the same inputs are the same to the bit.
  static void BeginTick(float realStep);
  // Engine only: count a presented frame.
  static void EndFrame() { ++frameCount_; }
  static void Reset();

  // Game and real time to the last bit, and a start at such a time: a
  // replay starts where its race did, so every later tick's time (and
  // every difference of times) is the same to the bit.
  struct Stamp {
    double game = 0, real = 0;
  };
  static Stamp Now() { return {timeAccum_, realAccum_}; }
  static void StartAt(const Stamp& at);

 private:
  static double timeAccum_;
  static float time_, deltaTime_, realTime_, realDelta_, timeScale_;
  static double realAccum_;
  static int targetFrameRate_;
  static int64_t frameCount_, tickCount_;
};

}  // namespace updraft
