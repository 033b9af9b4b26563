#!/usr/bin/env bash
# Checks every 8-bit CMYK pixel's conversion to RGB against the plain
# formulas, in the optimised tree build-bench/ (a few seconds on many cores).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DTESSIVAR_BENCH=ON -DTESSIVAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel --target check_cmyk_every_pixel
build-bench/bin/check_cmyk_every_pixel
