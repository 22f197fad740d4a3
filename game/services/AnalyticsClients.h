#pragma once
// What the game tells the analytics service and the social network, behind
// two small interfaces so each platform brings its own client:
//   - native: events go to a durable queue in the player's data folder and
//     an uploader sends them to the endpoint the settings name (none by
//     default: then nothing leaves the machine);
//   - web: the browser's fetch does the sending;
//   - tests: the recording clients below.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace updraft::game {

enum class ProgressionStatus { Start, Complete, Fail };

inline const char* ProgressionStatusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  return "unknown";
}

// One race event: up to three progression texts (empty ones are left out)
// and, at the end of a race, a score.
struct ProgressionEvent {
  ProgressionStatus status = ProgressionStatus::Start;
  std::string progression01, progression02, progression03;
  std::optional<int> score;
  bool operator==(const ProgressionEvent&) const = default;
};

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Initialize() = 0;
  virtual void AddProgressionEvent(const ProgressionEvent& event) = 0;
  // Waits until the events added are kept for good (the app is suspended:
  // it may not come back).
  virtual void Flush() {}
};

class SocialClient {
 public:
  virtual ~SocialClient() = default;
  // Starts the client; `onInitialized` runs once it is ready (maybe later,
  // always on the main thread).
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual bool IsInitialized() const = 0;
  // Reports that the app was opened or brought back.
  virtual void ActivateApp() = 0;
};

// Test clients: they keep what they were given.
class RecordingAnalyticsClient : public AnalyticsClient {
 public:
  void Initialize() override { ++initializeCalls; }
  void AddProgressionEvent(const ProgressionEvent& event) override { events.push_back(event); }
  int initializeCalls = 0;
  std::vector<ProgressionEvent> events;
};

// Stays uninitialised until the test calls FinishInitialize().
class RecordingSocialClient : public SocialClient {
 public:
  void Initialize(std::function<void()> onInitialized) override { pending_ = std::move(onInitialized); }
  bool IsInitialized() const override { return initialized_; }
  void ActivateApp() override { ++activations; }
  void FinishInitialize() {
    initialized_ = true;
    if (auto done = std::move(pending_)) done();
  }
  int activations = 0;

 private:
  bool initialized_ = false;
  std::function<void()> pending_;
};

}  // namespace updraft::game
