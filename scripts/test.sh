#!/usr/bin/env bash
# Sets everything up, builds the plain and the sanitizer trees, and runs every
# test in both.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
scripts/build.sh --sanitize

jobs=$(nproc)
echo "== tests (plain build)"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== the Debian package"
scripts/test-package.sh
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
echo "== fuzz targets (a few seconds each; scripts/fuzz.sh documents long runs)"
scripts/fuzz.sh
