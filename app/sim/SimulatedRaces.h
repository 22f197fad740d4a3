#pragma once
// updraft-sim --races N --autopilot NAME [--seed S]: N races of the main
// scene played end to end under an autopilot, headless, one line per race
// and a summary line (see game/autopilot/AutopilotRaces.h):
//   race level=<n> placing=<p> result=<Perfect|Good|Bad|Unknown|Crash> coins=<c> rings=<r> gold=<g> flight=<seconds>
//   summary races=<n> placing<p>=<k> ... Perfect=<k> Good=<k> Bad=<k> Unknown=<k> Crash=<k> gold=<earned>
// With --racers each race line is followed by one line per racer and the
// gap at the landing line (see RacerResult and RaceResult::GapLine), and the
// summary by one "node" line per kind of node the rivals met. --level plays
// every race at that level on a profile in memory (a won race does not move
// it on), with the upgrades of --speed-level/--boost-level or --matched.
// The same seed gives the same races: the game's generator, the pilot's own
// generator and the clock the level builder re-seeds from all start from it.
#include <cstdint>
#include <cstdio>
#include <string>

namespace updraft::sim {

struct SimulatedRacesOptions {
  int races = 1;
  std::string autopilot = "aim";
  int32_t seed = 1;
  std::string scene = "Scenes/Main";
  // Without it the races run on a fresh profile kept in memory, so a
  // simulated run never changes the player's saved game.
  bool useSavedProfile = false;
  // When set, each race is written there as a scenario that replays it
  // (race-001.scenario, ...).
  std::string recordDir;
  // 0 or more: every race at this level (the number the race lines print).
  int32_t level = -1;
  // 0 or more: the user's upgrade levels for every race.
  int32_t speedLevel = -1, boostLevel = -1;
  // The user flies the middle of the rivals' upgrade ranges at the level.
  bool matched = false;
  // Racer lines, gaps and the node summary.
  bool racers = false;
};

// updraft-sim --cohort N --races M --shop cheapest|speed|none: N players,
// each a fresh profile of its own (player k plays seed S+k), play M races
// in a row, buying upgrades between races as the shop allows. One line per
// player and a summary:
//   player id=<k> level=<l> gold=<g> upgrades=<n> speed=<s> boost=<b> offline=<o> stall=<races> stall_level=<l> stalls_over_10=<n> wins=<w> first_upgrade=<race>
//   cohort players=<n> races=<m> shop=<policy> median_level=<l> median_gold=<g> median_upgrades=<n> longest_stall=<races> stalls_over_10=<n> first_upgrade_race=<r>
// `level` is the profile's level after the last race (the race lines'
// numbering; the home screen shows one more), `stall` the most races played
// in a row at one level (`stall_level` that level), `stalls_over_10` the
// levels at which the player raced more than ten times (the summary's: all
// players' together; one player's longest stall says little about how often
// players stall), `first_upgrade` the number of races played when
// the first upgrade was bought (0: never); the summary's first_upgrade_race
// is their median.
struct CohortOptions {
  int players = 1;
  int races = 1;
  std::string shop = "cheapest";
  std::string autopilot = "aim";
  int32_t seed = 1;
  std::string scene = "Scenes/Main";
};
int RunCohort(const CohortOptions& options, std::FILE* out);

// The shop policies of --shop.
bool IsShopPolicy(const std::string& name);

// Returns the process exit code: 0, 1 when the scene cannot be read, 2 for
// an unknown autopilot.
int RunSimulatedRaces(const SimulatedRacesOptions& options, std::FILE* out);

}  // namespace updraft::sim
