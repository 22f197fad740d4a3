/*
 * Turns the command line into a SimOptions and prints the usage text, both from one table of
 * options. Each row joins a name and its help with a function that stores the value, so the parser
 * needs no code of its own per option. The parser finds the row, takes the value from after an
 * equals sign or from the next argument, and hands it to that function. Rules that span several
 * options are checked once all arguments are read. Failures come back as false with a message in
 * the error string.
 */
#include "app/sim/SimOptions.h"

#include <charconv>
#include <functional>

namespace updraft::sim {
namespace {

// A row's function gets the options to fill, the value's text (empty for a flag) and the error to
// set. Returning false ends the parsing.
struct Option {
  const char* name;
  const char* value;  // shown in the usage; null for a flag
  const char* help;
  std::function<bool(SimOptions&, const std::string&, std::string&)> apply;
};

// Accepts only text that is a number from end to end: "12" gives 12, while "12x" leaves an x
// unread, "-3" is below zero, and an empty or too large number fails in from_chars. On failure
// `out` keeps its old value. As negatives are refused, a default of -1, as for the level, can only
// mean that the option was not given.
bool ReadCount(const std::string& text, int& out, const char* what, std::string& error) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) {
    error = std::string(what) + " needs a whole number of 0 or more, got \"" + text + "\"";
    return false;
  }
  out = v;
  return true;
}

// Built on the first call and kept for the whole run, so the parser may hold pointers to its rows.
// The order here is the order of the usage text.
const std::vector<Option>& Table() {
  static const std::vector<Option> table = {
      {"--scene", "NAME", "scene file to load (assets/Scenes/NAME.json)",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.scene = v;
         return true;
       }},
      {"--frames", "N", "ticks to run (1/60 s each)",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.frames, "--frames", e); }},
      {"--data-dir", "DIR", "folder of the player's preferences (default: UPDRAFT_DATA_DIR; without either, a fresh profile kept in memory)",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.dataDir = v;
         return true;
       }},
      {"--assets", "DIR", "assets folder (default: UPDRAFT_ASSETS or the one beside the program)",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.assets = v;
         return true;
       }},
      {"--script", "FILE", "play the race of the main scene (or --scene) under a finger script of \"<seconds> down|up\" lines",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.script = v;
         return true;
       }},
      {"--races", "N", "play N races of the main scene (or --scene) end to end under an autopilot; one line per race, then a summary",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.races, "--races", e); }},
      {"--autopilot", "NAME", "the finger of --races: hold, release, random or aim (default aim)",
       [](SimOptions& o, const std::string& v, std::string&) {
         // Any name passes here; MakePilot in SimulatedRaces.cpp turns down one that it has no
         // pilot for.
         o.autopilot = v;
         return true;
       }},
      {"--seed", "S", "seed of --races (default 1): the same seed plays the same races",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.seed, "--seed", e); }},
      {"--scenario", "FILE", "play a race scenario (a seed, a profile, a finger script and expectations) and exit non-zero at the first expectation that does not hold",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.scenario = v;
         return true;
       }},
      {"--record", "DIR", "with --races: write each race into DIR as a scenario that replays it (race-001.scenario, ...)",
       [](SimOptions& o, const std::string& v, std::string&) {
         o.record = v;
         return true;
       }},
      {"--level", "L", "with --races: play every race at level L (as the race lines count it: 0 is the first) on a profile in memory; a win does not move it on",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.level, "--level", e); }},
      {"--speed-level", "N", "with --races: the user's speed upgrade level for every race",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.speedLevel, "--speed-level", e); }},
      {"--boost-level", "N", "with --races: the user's boost upgrade level for every race",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.boostLevel, "--boost-level", e); }},
      {"--matched", nullptr, "with --races: the user's upgrades at the middle of the rivals' ranges at the level (a --speed-level or --boost-level given wins)",
       [](SimOptions& o, const std::string&, std::string&) {
         o.matched = true;
         return true;
       }},
      {"--racers", nullptr, "with --races: follow every racer to its end; after each race line a line per racer and the gap at the landing line, after the summary the rivals' passes and kills per kind of node",
       [](SimOptions& o, const std::string&, std::string&) {
         o.racers = true;
         return true;
       }},
      {"--cohort", "N", "with --races M: N players (seeds S, S+1, ...) of M races each on fresh profiles, buying upgrades between races; a line per player and a summary",
       [](SimOptions& o, const std::string& v, std::string& e) { return ReadCount(v, o.cohort, "--cohort", e); }},
      {"--shop", "POLICY", "with --cohort: what the players buy between races: cheapest (the cheapest affordable, until none is), speed (speed only) or none",
       [](SimOptions& o, const std::string& v, std::string& e) {
         o.shop = v;
         // IsShopPolicy in SimulatedRaces.cpp lists the same three names, so a new policy has to
         // be added in both places.
         if (v == "cheapest" || v == "speed" || v == "none") return true;
         e = "--shop is one of cheapest, speed or none, got \"" + v + "\"";
         return false;
       }},
      {"--verbose", nullptr, "print information lines of the log",
       [](SimOptions& o, const std::string&, std::string&) {
         o.verbose = true;
         return true;
       }},
      {"--help", nullptr, "show this text",
       [](SimOptions& o, const std::string&, std::string&) {
         o.help = true;
         return true;
       }},
  };
  return table;
}

}  // namespace

// `out` is not cleared first: fields whose options are absent keep what the caller put there, and
// a repeated option ends with its last value. After a failure, the options read before it remain
// stored.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    // Splits at the first equals sign only: "--seed=5" becomes "--seed" and "5", and
    // "--data-dir=a=b" keeps "a=b" as its value. An argument without the leading dashes is left
    // whole and ends up as an unknown option.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const Option* opt = nullptr;
    for (const auto& o : Table())
      if (arg == o.name) opt = &o;
    if (!opt) {
      error = "unknown option \"" + arg + "\"";
      return false;
    }
    // An inline value counts as given even when empty, so "--scene=" passes this check, whereas a
    // bare "--seed" at the end of the line is refused.
    if (opt->value && !inlineValue) {
      if (i + 1 >= argc) {
        error = arg + " needs a value (" + opt->value + ")";
        return false;
      }
      // Moves the index past the value, or the loop would read it as the next option.
      value = argv[++i];
    } else if (!opt->value && inlineValue) {
      error = arg + " takes no value";
      return false;
    }
    // The row's function has already set `error` when it returns false.
    if (!opt->apply(out, value, error)) return false;
  }
  // Waits until the end because the options may come in any order. A request for help needs no
  // mode, and "--races 0" counts the same as leaving it out.
  if (!out.help && out.scene.empty() && out.script.empty() && out.races == 0 && out.scenario.empty()) {
    error = "one of --scene NAME, --script FILE, --races N or --scenario FILE is needed";
    return false;
  }
  // A scene or script does not satisfy this: "--scene X --cohort 5" is refused, since races is
  // still 0.
  if (out.cohort > 0 && out.races == 0) {
    error = "--cohort N needs --races M (the races each player plays)";
    return false;
  }
  return true;
}

std::string SimUsage() {
  std::string s = "usage: updraft-sim (--scene NAME | --script FILE | --races N | --scenario FILE) [options]\n"
                  "Runs the game headless (no window, no GL): a scene for --frames ticks, a race under a\n"
                  "finger script, races under an autopilot, or a race scenario with its expectations.\n\n";
  for (const auto& o : Table()) {
    std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    // Pads the left column to 20 characters so the help texts line up: "  --frames N" is 12 long
    // and gets 8 spaces. A longer one is kept whole and pushes its own help to the right.
    if (left.size() < 20) left.resize(20, ' ');
    s += left + " " + o.help + "\n";
  }
  return s;
}

}  // namespace updraft::sim
