#!/bin/sh
# Races played on a saved profile leave the real time of the run's end as the
# departure time, so the next game on that profile pays only the real
# absence: the stored time lies between the run's start and its end.
# Usage: sim-departure-time.sh SIM WORK_DIR
set -eu
sim="$1" work="$2"
rm -rf "$work" && mkdir -p "$work"
before=$(date -u +%s)
"$sim" --races 1 --autopilot aim --data-dir "$work" >/dev/null
after=$(date -u +%s)
python3 - "$work/prefs.json" "$before" "$after" <<'CHECK'
import datetime, json, sys
prefs = json.load(open(sys.argv[1]))
stored = json.loads(prefs["Offline_Date"])["disconnectDateJson"]
when = datetime.datetime.strptime(stored[:19], "%Y-%m-%dT%H:%M:%S").replace(tzinfo=datetime.timezone.utc).timestamp()
before, after = int(sys.argv[2]), int(sys.argv[3])
if not before <= when <= after + 1:
    sys.exit(f"departure time {stored} is outside the run ({before}..{after})")
print(f"departure time {stored} inside the run")
CHECK
