#pragma once
// A scripted finger for headless races: a list of "<time> down|up" lines
// (seconds of game time) played into the primary pointer exactly as a real
// finger reports it, so the race cannot tell the difference.
//
//   # hold from the tap through the take-off, then dive and climb again
//   0.5 down
//   4.0 up
//   6.0 down
//   9.5 up
//   20 end        (optional: where the run stops)
//
// Blank lines and text after '#' are ignored. A line that cannot be read is
// reported in the log and skipped.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace updraft::game {

class FingerScript {
 public:
  enum class Action { Down, Up };
  struct Step {
    float time = 0.0f;
    Action action = Action::Down;
  };

  // Reads a script; `where` names it in log lines. Steps are kept in time
  // order (lines with equal times in file order).
  static FingerScript Parse(const std::string& text, const std::string& where = "script");
  // Reads a script file; nothing (logged) when the file cannot be read.
  static std::optional<FingerScript> Load(const std::string& path);

  const std::vector<Step>& steps() const { return steps_; }
  // The time of an "end" line, if there was one.
  std::optional<float> endTime() const { return end_; }
  float lastTime() const { return steps_.empty() ? 0.0f : steps_.back().time; }
  bool finished() const { return next_ >= steps_.size(); }

  // Reports every step due at or before `time` to the pointer, at `at`.
  // Returns how many were played.
  int Play(float time, Vec2 at);

 private:
  std::vector<Step> steps_;
  std::optional<float> end_;
  size_t next_ = 0;
};

}  // namespace updraft::game
