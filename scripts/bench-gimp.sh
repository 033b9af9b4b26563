#!/usr/bin/env bash
# Whole-process timing of the GIMP plug-in: a gimp-console batch that loads a
# 3608 x 2400 RGB photograph, runs the filter and exports the layer, against
# the same batch without the filter, and the command line on the same file.
# Needs hyperfine and GIMP (Debian packages); uses a private GIMP profile.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v hyperfine >/dev/null || { echo "bench-gimp: install hyperfine (apt-get install hyperfine)" >&2; exit 1; }
command -v gimp-console >/dev/null || { echo "bench-gimp: install GIMP (apt-get install gimp)" >&2; exit 1; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_TESTS=OFF >/dev/null
cmake --build build-bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build-bench --prefix "$work/prefix" >/dev/null
mkdir -p "$work/home" "$work/profile/gradients"
echo "(plug-in-path \"$work/prefix/lib/gimp/2.0/plug-ins:\${gimp_plug_in_dir}/plug-ins\")" > "$work/profile/gimprc"
export HOME="$work/home" GIMP2_DIRECTORY="$work/profile" TESSIVAR_PREFS="$work/prefs"
unset DISPLAY WAYLAND_DISPLAY

batch() {  # the Script-Fu of one run: load, $1, export
  echo "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$work/big.png\" \"big.png\")))" \
       "(layer (car (gimp-image-get-active-layer image)))) $1" \
       "(file-png-save2 RUN-NONINTERACTIVE image layer \"$work/out.png\" \"out.png\" 0 1 0 0 0 0 0 0 1))"
}
gimp-console -i -d -f -b "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"examples/chelsea.png\" \"c\")))
  (layer (car (gimp-image-get-active-layer image)))) (gimp-image-scale image 3608 2400)
  (file-png-save2 RUN-NONINTERACTIVE image layer \"$work/big.png\" \"big.png\" 0 1 0 0 0 0 0 0 1))" \
  -b '(gimp-quit 0)' </dev/null >/dev/null 2>&1
with=$(batch "(plug-in-tessivar-contour RUN-NONINTERACTIVE image layer 64 112 160 208)")
without=$(batch "")
hyperfine --warmup 1 --runs 5 \
  -n "GIMP with the filter" "gimp-console -i -d -f -b '$with' -b '(gimp-quit 0)' </dev/null >/dev/null 2>&1" \
  -n "GIMP without it" "gimp-console -i -d -f -b '$without' -b '(gimp-quit 0)' </dev/null >/dev/null 2>&1" \
  -n "command line" "build-bench/bin/tessivar -q --levels 64,112,160,208 $work/big.png $work/cli.png"
