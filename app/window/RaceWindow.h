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

// --record FILE: each race is written to FILE, as it is decided, as a
// scenario that replays it with updraft-sim --scenario (the latest race
// stays). While recording, the local clock moves once a tick, so the reading
// a race is set up with is the one its level re-seeds from. Call it before
// the scene loads.
void AddRaceRecorder(Scene& scene, const std::string& file);

// --script FILE: a finger script ("<seconds> down|up" lines, as updraft-sim
// reads) played into the window as left-button mouse events at the middle of
// the window, through the same event path as a real mouse. False (logged)
// when the script cannot be read.
bool AddScriptedPointer(Scene& scene, const std::string& file);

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
