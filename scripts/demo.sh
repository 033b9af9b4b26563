#!/usr/bin/env bash
# Sets everything up, builds, and runs the filter on the bundled sample image.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
mkdir -p out
build/bin/tessivar --levels 64,128,192,250 examples/rings.ppm out/rings-contour.ppm
echo "tessivar: the result is in out/rings-contour.ppm"
