#!/usr/bin/env bash
# Whole-process timing of a batch: 32 photographs run one by one (one
# process each) against the same files as one batch with -j 8, and a check
# that every output is byte for byte the same. The photographs are made from
# the repository's own (examples/, tests/data/photos/), scaled to sizes
# between 1600 and 2600 pixels wide; a folder given as the first argument is
# used instead. Needs hyperfine and netpbm (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine pamscale pnmtopng pngtopnm; do
  command -v $tool >/dev/null || { echo "bench-batch: install hyperfine and netpbm (apt-get install hyperfine netpbm)" >&2; exit 1; }
done
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_TESTS=OFF >/dev/null
cmake --build build-bench --target tessivar >/dev/null
tessivar=$PWD/build-bench/bin/tessivar

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/one" "$work/batch" "$work/prefs"
if [ $# -gt 0 ]; then
  cp "$1"/* "$work/photos/"
else
  sources=(examples/chelsea.png tests/data/photos/*.ppm tests/data/photos/*.pgm)
  for i in $(seq 0 31); do
    src=${sources[$((i % ${#sources[@]}))]}
    case $src in *.png) reader="pngtopnm $src" ;; *) reader="cat $src" ;; esac
    $reader 2>/dev/null | pamscale -width $((1600 + 32 * i)) | pnmtopng > "$work/photos/photo-$i.png" 2>/dev/null
  done
fi
files=("$work"/photos/*)
echo "bench-batch: ${#files[@]} photographs, $(du -sh "$work/photos" | cut -f1), $(nproc) cores"

run="$tessivar -q --prefs-dir $work/prefs --levels 64,112,160,208"
printf '%s\n' "${files[@]}" > "$work/list"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/times.md" \
  -n "one by one" "while read -r f; do $run \"\$f\" $work/one/; done < $work/list" \
  -n "batch, -j 8" "$run -j 8 ${files[*]} $work/batch/"
cat "$work/times.md"
for f in "$work"/one/*; do
  cmp -s "$f" "$work/batch/$(basename "$f")" || { echo "bench-batch: $(basename "$f") differs" >&2; exit 1; }
done
echo "bench-batch: all $(ls "$work/one" | wc -l) outputs are byte for byte the same"
