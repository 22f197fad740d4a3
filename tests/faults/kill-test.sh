#!/usr/bin/env bash
# The kill test: the simulator races on one data folder and is killed with
# SIGKILL at a random moment, TRIALS times. After every kill the save must
# read back without an error line, and the profile must hold at least what
# the last race the game reported as saved ("Race result saved: level L gold
# G"): no progress may go back.
# Usage: kill-test.sh SIM FAULTS TRIALS [SEED]
set -uo pipefail
SIM="$1"; FAULTS="$2"; TRIALS="$3"; SEED="${4:-1}"
WORK="$(mktemp -d -t updraft-kill.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
DATA="$WORK/data"
RANDOM=$SEED
unreadable=0; lost=0; reported=0; level=0; gold=0
for ((trial = 1; trial <= TRIALS; trial++)); do
  "$SIM" --races 1000000 --autopilot aim --seed "$trial" --data-dir "$DATA" --verbose \
    >"$WORK/out" 2>"$WORK/err" &
  pid=$!
  # Anywhere from start-up to a few races in (a race takes about a quarter
  # of a second here).
  sleep "$((RANDOM % 3)).$(printf '%03d' $((RANDOM % 1000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  last="$(grep -a 'Race result saved: ' "$WORK/err" | tail -n 1)"
  if [ -n "$last" ]; then
    level="$(sed -E 's/.*level ([0-9]+).*/\1/' <<<"$last")"
    gold="$(sed -E 's/.*gold ([0-9]+).*/\1/' <<<"$last")"
    reported=$((reported + $(grep -ac 'Race result saved: ' "$WORK/err")))
  fi
  read_back="$("$FAULTS" profile "$DATA")" || { echo "kill: trial $trial: the save could not be read"; unreadable=$((unreadable + 1)); continue; }
  errors="$(sed -E 's/.*errors=([0-9]+).*/\1/' <<<"$read_back")"
  now_level="$(sed -E 's/.*level=([0-9]+).*/\1/' <<<"$read_back")"
  now_gold="$(sed -E 's/.* gold=([0-9]+).*/\1/' <<<"$read_back")"
  if [ "$errors" != 0 ]; then
    echo "kill: trial $trial: reading the save logged $errors error lines: $read_back"
    unreadable=$((unreadable + 1))
  fi
  if [ "$now_level" -lt "$level" ] || [ "$now_gold" -lt "$gold" ]; then
    echo "kill: trial $trial: saved level $now_level gold $now_gold is behind the last race reported (level $level gold $gold)"
    lost=$((lost + 1))
  fi
  # The next trial goes on from what is stored now.
  level="$now_level"; gold="$now_gold"
done
echo "kill.trials $TRIALS count"
echo "kill.races_reported $reported count"
echo "kill.unreadable_saves $unreadable count"
echo "kill.progress_lost $lost count"
echo "kill.level_reached $level level"
[ "$unreadable" -eq 0 ] && [ "$lost" -eq 0 ]
