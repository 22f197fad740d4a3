#!/bin/sh
# A race recorded in the window (a finger script played in as mouse events)
# and replayed headless ends the same: the recording's own expectations (every
# state change at its tick, result, placing, coins, balance, flight time to
# the tick) must hold in updraft-sim --scenario.
# Usage: window-replay.sh BIN_DIR SCRIPT WORK_DIR   (needs a display: 77 skips)
set -eu
bin="$1" script="$2" work="$3"
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work/profile"
# A player who has done the tutorial (which counts real time, which a headless
# replay cannot have) and has not been away (no welcome-back offer).
cat > "$work/profile/prefs.json" <<'PROFILE'
{
  "PlayerData": "{\"level\":0,\"gold\":0,\"tutorial\":true,\"upgradeData\":{\"speedLevel\":0,\"boostLevel\":0,\"offlineEarningLevel\":0}}"
}
PROFILE
"$bin/updraft" --hidden --size 270x480 --frames 600 --script "$script" \
  --record "$work/race.scenario" --data-dir "$work/profile"
test -s "$work/race.scenario" || { echo "the window wrote no race"; exit 1; }
grep -q '^expect end flight=' "$work/race.scenario" || { echo "the recording has no flight time"; exit 1; }
"$bin/updraft-sim" --scenario "$work/race.scenario"
