#pragma once
// A race scenario: a whole race written down as data, with what must happen
// in it. Scenarios are how a whole-race behaviour is proved (tests/scenarios)
// and how a recorded race is played again (--record writes one per race).
//
//   # The user holds through the take-off and lands on the Perfect region.
//   seed 7                       the generator's seed before the scene loads
//   profile level=0 gold=0 speed=0 boost=0 offline=0 tutorial=1
//   0.30 down                    the finger, in seconds of game time from the
//   4.50 up                      start of the race ("<seconds> down|up")
//   expect 0.35 gameplay=Running the race's state at that time
//   expect 4.00 racer=Flying     the user's racer's state at that time
//   expect end result=Perfect placing=0 coins>=3 gold=120 flight=12.35
//
// Other lines: "pilot NAME" (an autopilot is the finger), "scene NAME"
// (default Scenes/Main), "continued" and "start" (see below),
// "limit SECONDS" (give up
// after that much game time; default 120), and, in recordings, "random A B C
// D" (the generator's state), "clock TICKS" (the local clock) and "themes
// TEXT" (the stored theme and glider deal) when the race was set up. End keys: result (Perfect, Good, Bad, Unknown, Crash),
// placing, coins, rings (boost rings flown through), gold (the balance after the race), level (the level
// raced), flight (seconds from take-off to the end, to the tick), height
// (the user's racer's height in metres when the race was decided); each with
// =, >=, <=, > or <. Blank lines and text after '#' are ignored; any other
// line is an error that names its line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace updraft::game {

struct Scenario {
  struct Press {
    float time = 0.0f;
    bool down = true;
  };
  struct Expectation {
    int line = 0;         // in the file, for messages
    std::string text;     // as written, for messages
    bool atEnd = false;   // "expect end ..."
    float time = 0.0f;    // when not atEnd
    std::string key;      // gameplay, racer; or an end key
    std::string op = "="; // end keys: = >= <= > <
    std::string value;
  };
  struct Profile {
    std::optional<int32_t> level, gold, speed, boost, offline;
    std::optional<bool> tutorial;
  };

  std::string name;  // the file, for messages
  std::string scene = "Scenes/Main";
  std::optional<int32_t> seed;
  std::optional<Random::State> random;
  std::optional<int64_t> clock;
  // The stored theme and glider deal the race's set-up found, as the profile
  // stores it: a race after the first deals from what the races before left.
  std::optional<std::string> themes;
  Profile profile;
  std::vector<Press> finger;  // in time order
  std::vector<Expectation> expectations;
  float limit = 120.0f;
  // "continued": the race was set up by the continue after an earlier race
  // (at the end of a tick) rather than as the scene started; a replay sets
  // a first race up, then continues to this one at the end of its first tick.
  bool continued = false;
  // "pilot NAME": an autopilot (hold, release, random, aim) is the finger,
  // seeded by the scenario's seed, instead of the finger lines: a race that
  // holds whatever the level's layout.
  std::string pilot;
  // "start GAME REAL": game and real seconds (to the last bit) before the
  // race's set-up tick, in recordings; a scenario starts at 0 otherwise.
  std::optional<Time::Stamp> start;

  // Reads a scenario; false with `error` ("NAME:LINE: what is wrong") when
  // a line cannot be read.
  static bool Parse(const std::string& text, const std::string& name, Scenario& out, std::string& error);
  static bool Load(const std::string& path, Scenario& out, std::string& error);
  // The scenario as text that Parse reads back to the same scenario.
  std::string Format() const;
  // Writes Format() to `path`; false when it cannot be written.
  bool Save(const std::string& path) const;
};

}  // namespace updraft::game
