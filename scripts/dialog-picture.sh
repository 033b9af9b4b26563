#!/usr/bin/env bash
# Makes docs/dialog.png, the picture of the threshold dialog in the README:
# the headless dialog on the bundled sample image, driven by docs/dialog.events.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/bin/tessivar --prefs-dir "$scratch" --dialog --events docs/dialog.events --snapshot docs/dialog.png \
  examples/rings.ppm "$scratch/rings.ppm"
