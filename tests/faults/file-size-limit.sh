#!/usr/bin/env bash
# The simulator under a file size limit of nothing (ulimit -f 0): every
# write into the data folder fails as on a full disk, with an error line,
# and the races are played to the end; SIGXFSZ never ends the program.
# Usage: file-size-limit.sh SIM WORK_DIR
set -u
SIM="$1"; WORK="$2"
rm -rf "$WORK" && mkdir -p "$WORK"
# The output goes through a pipe, which the limit does not touch.
out="$( (ulimit -f 0; exec "$SIM" --races 2 --autopilot aim --data-dir "$WORK/data" 2>&1); echo "exit=$?")"
printf '%s\n' "$out"
grep -q '^exit=0$' <<<"$out" || { echo "file-size-limit: the simulator did not end normally"; exit 1; }
[ "$(grep -c '^race level=' <<<"$out")" -eq 2 ] || { echo "file-size-limit: the races were not all played"; exit 1; }
grep -q 'preferences not saved' <<<"$out" || { echo "file-size-limit: no error line for the failed save"; exit 1; }
