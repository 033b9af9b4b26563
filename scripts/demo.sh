#!/usr/bin/env bash
# Sets everything up, builds the command line and the filter (and nothing
# else), and marks the contours of the sample photograph into out/. The demo
# keeps its preferences in a folder of its own, so the user's are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
mkdir -p out
log=out/demo-build.log
if ! { cmake -S . -B build -G Ninja && cmake --build build --parallel --target tessivar; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: the build failed; the whole log is in $log" >&2
  exit 1
fi
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
build/bin/tessivar --prefs-dir "$prefs" --levels 64,112,160,208 examples/chelsea.png out/chelsea-contour.png
echo "demo: the contours of examples/chelsea.png are in out/chelsea-contour.png"
