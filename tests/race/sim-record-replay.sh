#!/bin/sh
# Races recorded by updraft-sim --races N --record DIR replay the same: each
# recording's own expectations (every state change at its tick, result,
# placing, coins, rings, balance, flight time to the tick) hold when it is
# played again, and the aim pilot's recordings count the rings it took.
# Three races: a race after the first is set up from what the ones before
# left in the profile (the theme deal), and must replay the same on its own.
# Usage: sim-record-replay.sh SIM WORK_DIR
set -eu
sim="$1" work="$2"
rm -rf "$work" && mkdir -p "$work"
"$sim" --races 3 --autopilot aim --seed 4 --record "$work/races" --data-dir "$work/profile" >"$work/races.txt"
n=$(ls "$work/races" | wc -l)
[ "$n" -eq 3 ] || { echo "expected 3 recordings, found $n"; exit 1; }
for f in "$work/races"/*.scenario; do
  # The recording's rings are those the race line reported.
  race=$(basename "$f" .scenario | sed 's/^race-0*//')
  said=$(sed -n "${race}p" "$work/races.txt" | sed -n 's/.* rings=\([0-9]*\).*/\1/p')
  grep -q "^expect end rings=$said\$" "$f" || { echo "$f: rings not those of the race line (rings=$said)"; exit 1; }
  "$sim" --scenario "$f"
done
grep -q '^expect end rings=[1-9]' "$work/races"/*.scenario || { echo "the aim pilot took no ring"; exit 1; }
