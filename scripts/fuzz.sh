#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a
# short time on its seed corpus in fuzz/corpus/, printing the executions and
# findings of each. For a long run:
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh            # every target an hour
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh tiff jpeg    # only these
# New inputs and any crash go to a working folder, kept when something was
# found or FUZZ_KEEP=1 is given (its path is printed at the end); a crash
# found becomes a regression case by copying it into fuzz/corpus/<target>/
# and fixing the fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-4}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(pnm png tiff jpeg action events prefs replay resources paths)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTESSIVAR_FUZZ=ON -DTESSIVAR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessivar-fuzz-XXXXXX")
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  log="$work/$t.log"
  status=0
  TMPDIR="$work" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/$t" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ${runs:-0} executions in ${seconds} s, no findings"
  else
    failed=1
    echo "fuzz $t: finding after ${runs:-?} executions (log $log):"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
  fi
done
if [ "$failed" -eq 0 ] && [ -z "${FUZZ_KEEP:-}" ]; then
  rm -rf "$work"
else
  echo "fuzz working folder: $work"
fi
exit $failed
