#!/usr/bin/env bash
# scripts/web --report: the browser build's figures (tests/web/report.js),
# with the native window's frame of the same race measured in the same run
# (release preset, under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target updraft >&2
NATIVE="$(mktemp)"
DATA="$(mktemp -d)"
trap 'rm -rf "$NATIVE" "$DATA"' EXIT
race=(build/release/bin/updraft --autopilot aim --races 1 --seed 1 --stats --size 390x844 --data-dir "$DATA")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${race[@]}" >"$NATIVE" 2>/dev/null
else
  "${race[@]}" >"$NATIVE" 2>/dev/null
fi
exec node tests/web/report.js --native-lines "$NATIVE"
