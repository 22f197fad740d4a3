#pragma once
// The race in the window, beyond what the scene itself does:
// --autopilot NAME --races N [--shots DIR]: an autopilot plays the races in
// the real window through the screens (it taps continue on the game-over
// panel), the race lines are printed as updraft-sim prints them, and
// screenshots of each race go into DIR: the home screen, the take-off, the
// first-glide lesson when it shows, mid-flight, the touchdown (or the crash)
// and the game-over panel.
#include <cstdint>
#include <memory>
#include <string>

namespace updraft {
class Scene;
}

namespace updraft::window {

struct AutopilotOptions {
  std::string autopilot;  // empty: no autopilot, the mouse plays
  int races = 1;
  int32_t seed = 1;
  std::string shotsDir;  // empty: no screenshots
};

class AutopilotRun {
 public:
  AutopilotRun();
  ~AutopilotRun();

  // False (logged) for an unknown autopilot or a shots folder that cannot be made.
  bool Start(Scene& scene, const AutopilotOptions& options);
  // After each rendered frame, before it is presented: takes the screenshots
  // that are due.
  void AfterRender();
  bool done() const;
  // Prints the summary line; true when every screenshot was written.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace updraft::window
