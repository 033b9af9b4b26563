#!/usr/bin/env bash
# Whole-process timing of the command line on an 8000 x 8000 greyscale image,
# against a plain copy of the same file. Needs hyperfine (Debian package).
set -euo pipefail
cd "$(dirname "$0")/.."

command -v hyperfine >/dev/null || { echo "bench-cli: install hyperfine (apt-get install hyperfine)" >&2; exit 1; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_TESTS=OFF >/dev/null
cmake --build build-bench --target tessivar >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ printf 'P5\n8000 8000\n255\n'; head -c 64000000 /dev/urandom; } > "$work/noise.pgm"
run="build-bench/bin/tessivar -q --prefs-dir $work/prefs --levels 64,128,192,250"
hyperfine --warmup 1 --runs 5 \
  "$run $work/noise.pgm $work/out.pgm" \
  "$run --memory-limit 0 $work/noise.pgm $work/out-disk.pgm" \
  "cp $work/noise.pgm $work/copy.pgm"
/usr/bin/time -f 'peak memory: %M KB' $run "$work/noise.pgm" "$work/out.pgm"
