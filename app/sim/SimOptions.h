#pragma once
// Command line of updraft-sim. Each option is one row of the table in
// SimOptions.cpp; add new ones there (and a field here).
#include <string>
#include <vector>

namespace updraft::sim {

struct SimOptions {
  std::string scene;    // --scene NAME: "Scenes/NAME" under the assets folder
  int frames = 0;       // --frames N: ticks to run
  std::string dataDir;  // --data-dir DIR: where the player's preferences live
  std::string assets;   // --assets DIR: the assets folder
  bool verbose = false; // --verbose: information lines on stderr too
  bool help = false;    // --help
  std::string script;   // --script FILE: play the main scene's race under a scripted finger
  int races = 0;        // --races N: play N races of the main scene under an autopilot
  std::string autopilot = "aim";  // --autopilot NAME: hold, release, random or aim
  int seed = 1;         // --seed S: seeds a simulated run of races
  std::string scenario; // --scenario FILE: play a race scenario and check its expectations
  std::string record;   // --record DIR: write each of --races as a scenario that replays it
  int level = -1;       // --level L: every race at level L, on a profile in memory
  int speedLevel = -1;  // --speed-level N: the user's speed upgrade level
  int boostLevel = -1;  // --boost-level N: the user's boost upgrade level
  bool matched = false; // --matched: the middle of the rivals' upgrade ranges at the level
  bool racers = false;  // --racers: a line per racer, the gap at the landing line, node kills
  int cohort = 0;       // --cohort N: N players of --races races each, shopping between races
  std::string shop = "cheapest";  // --shop POLICY: cheapest, speed or none
};

// Reads argv into `out`; false with `error` set when something is wrong.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& error);
std::string SimUsage();

}  // namespace updraft::sim
