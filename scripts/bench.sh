#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree, build-bench/, and runs each of
# them; arguments go to every benchmark program (e.g. --benchmark_filter=Mark).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DTESSIVAR_BENCH=ON -DTESSIVAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel --target benchmarks
for program in build-bench/bin/bench_*; do
  echo "== $(basename "$program")"
  "$program" "$@"
done
