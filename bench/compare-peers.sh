#!/usr/bin/env bash
# Whole-process comparison of tessivar with the cost of copying the same file
# and with peers that compute the same marking: numpy and OpenCV (where
# python3-numpy and python3-opencv are installed), and for PNG and TIFF the
# codec library's own decode + encode of the file at the same settings
# (netpbm's pngtopam | pamtopng for libpng, tiffcp for libtiff). The 8000 x
# 8000 test images are made from a photograph that Debian's python3-skimage
# package ships (fetched with apt-get download when it is not installed).
# Every peer's output is checked against tessivar's: byte for byte for PNM,
# pixel for pixel (decoded with netpbm) for PNG and TIFF. Prints medians
# (hyperfine), ratios and peak memory (/usr/bin/time).
#
#   bench/compare-peers.sh [--runs N] [--pin2] [--scratch-root DIR]
#
# --pin2 runs every command on two CPUs (taskset -c 0,1).
# The grey image also runs in scratch-file mode (--memory-limit 0) twice:
# "scratch" with the store's file in the system's temporary folder
# (--scratch-root, /tmp unless given), where a user's scratch files go, and
# "scratch-work" with it beside the images in the working folder ($TMPDIR).
# Needs: hyperfine, time, netpbm, libtiff-tools (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
pin=()
scratch_root=/tmp
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --pin2) pin=(taskset -c 0,1); shift ;;
    --scratch-root) scratch_root="$2"; shift 2 ;;
    *) echo "compare-peers: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in hyperfine /usr/bin/time pngtopam pamscale ppmtopgm pamdepth pamtopng pnmtotiff tifftopnm tiffcp; do
  command -v "$tool" >/dev/null || {
    echo "compare-peers: $tool is missing (apt-get install hyperfine time netpbm libtiff-tools)" >&2
    exit 1
  }
done
# Debian's own python3, where numpy and OpenCV are installed.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
has_numpy=0; has_opencv=0
"$py" -c 'import numpy' 2>/dev/null && has_numpy=1
"$py" -c 'import cv2' 2>/dev/null && has_opencv=1

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_TESTS=OFF >/dev/null
cmake --build build-bench --target tessivar tessivar-contour >/dev/null
tessivar="$PWD/build-bench/bin/tessivar"
peers="$PWD/bench/peers"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

photo=/usr/lib/python3/dist-packages/skimage/data/astronaut.png
if [ ! -f "$photo" ]; then
  (cd "$work" && apt-get download -qq python3-skimage >/dev/null 2>&1 && dpkg-deb -x python3-skimage_*.deb pkg)
  photo="$work/pkg/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
fi
pngtopam "$photo" 2>/dev/null | pamscale -width 8000 -height 8000 > rgb8.ppm
ppmtopgm rgb8.ppm > grey8.pgm
pamdepth 65535 grey8.pgm > grey16.pgm
pamtopng rgb8.ppm > rgb8.png 2>/dev/null
pnmtotiff -none rgb8.ppm > rgb8.tif 2>/dev/null
mkdir prefs

levels=51,102,153,204
marking="$tessivar -q --prefs-dir $work/prefs --levels $levels"

# The median in seconds of one command of a hyperfine export, by its name.
median() { "$py" -c 'import json,sys; r={x["command"]:x for x in json.load(open(sys.argv[1]))["results"]}; print("%.4f" % r[sys.argv[2]]["median"])' "$1" "$2"; }
# Peak resident memory in MiB of one run of a command.
peak() { "${pin[@]}" /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1; echo $(( $(tail -1 peak.txt) / 1024 )); }
# The pixels of an image file, for comparing across encoders.
pixels() { case "$1" in *.png) pngtopam "$1" ;; *.tif) tifftopnm "$1" 2>/dev/null ;; *) cat "$1" ;; esac; }

printf '%-10s %-12s %9s %9s %9s %9s %7s\n' image command median/s "x cat" "x ours" "peak MiB" agrees
report() {  # json, name, label, image file, command, the command's output file
  local json=$1 name=$2 label=$3 file=$4 cmd=$5 out=$6
  local t tc to m agree="-"
  t=$(median "$json" "$name")
  tc=$(median "$json" cat)
  to=$(median "$json" tessivar)
  m=$(peak sh -c "$cmd")
  if [ -n "$out" ]; then
    if cmp -s <(pixels "$out") <(pixels "tessivar-out.${file##*.}"); then agree=yes; else agree=NO; fi
  fi
  printf '%-10s %-12s %9s %9.2f %9.2f %9s %7s\n' "$file" "$label" "$t" \
    "$("$py" -c "print($t/$tc)")" "$("$py" -c "print($t/$to)")" "$m" "$agree"
}

for file in grey8.pgm rgb8.ppm grey16.pgm rgb8.tif rgb8.png; do
  ext=${file##*.}
  names=(-n tessivar -n cat)
  commands=("$marking $file tessivar-out.$ext" "cat $file > copy.$ext")
  if [ "$file" = grey8.pgm ]; then
    names+=(-n scratch -n scratch-work)
    commands+=("TMPDIR=$scratch_root $marking --memory-limit 0 $file scratch-out.$ext"
               "$marking --memory-limit 0 $file scratch-work-out.$ext")
  fi
  if [ "$has_numpy" = 1 ] && [ "$ext" != png ] && [ "$ext" != tif ]; then
    names+=(-n numpy); commands+=("$py $peers/contour_numpy.py $levels $file numpy-out.$ext")
  fi
  if [ "$has_opencv" = 1 ]; then
    names+=(-n opencv); commands+=("$py $peers/contour_opencv.py $levels $file opencv-out.$ext")
  fi
  case "$ext" in
    png) names+=(-n libpng); commands+=("pngtopam $file | pamtopng > codec-out.png 2>/dev/null") ;;
    tif) names+=(-n libtiff); commands+=("tiffcp -c none $file codec-out.tif") ;;
  esac
  "${pin[@]}" hyperfine --style none --warmup 1 --runs "$runs" --export-json "$file.json" "${names[@]}" \
    "${commands[@]}" >/dev/null 2>&1
  for i in "${!commands[@]}"; do
    name=${names[$((2 * i + 1))]}
    out=""
    case "$name" in
      scratch|scratch-work) out=$name-out.$ext ;;
      numpy|opencv) out=$name-out.$ext ;;
    esac
    report "$file.json" "$name" "$name" "$file" "${commands[$i]}" "$out"
  done
done
echo "x cat: the command's median over cat's; x ours: over tessivar's (above 1: tessivar is faster;"
echo "  for scratch and scratch-work, scratch-file mode over memory mode);"
echo "agrees: the command's output has tessivar's pixels (byte for byte for PNM)."
