#!/usr/bin/env bash
# Builds the Debian package from build/, unpacks it into a private root and
# runs what it installed: tessivar --help, its manual page, and a run of the
# sample photograph through the installed module (found by relative run
# paths). lintian checks the package too where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
deb=$(ls build/tessivar_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -f "$deb" Depends | grep -q libpng16 || { echo "package: no dependencies from the linked libraries" >&2; exit 1; }

help=$("$root/usr/bin/tessivar" --help)
[ "${help%%$'\n'*}" = "Usage: tessivar [OPTIONS] INPUT OUTPUT" ] || { echo "package: --help: $help" >&2; exit 1; }
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tessivar.1.gz" 2>&1)
[[ $page == *"mark the contour lines of an image"*"EXIT STATUS"* ]] || { echo "package: man: $page" >&2; exit 1; }
# From another folder, so only the run paths can find the module and the toolbox.
(cd "$root" && usr/bin/tessivar -q --prefs-dir "$root/prefs" --levels 64,112,160,208 \
   usr/share/doc/tessivar/examples/chelsea.png "$root/out.png")
cmp -s "$root/out.png" docs/pictures/chelsea-contour.png || { echo "package: the installed run differs" >&2; exit 1; }
# The GIMP plug-in, when it was built, finds the toolbox through its run path too.
plugin=usr/lib/gimp/2.0/plug-ins/plug-in-tessivar-contour/plug-in-tessivar-contour
if [ -e build/lib/gimp/2.0/plug-ins/plug-in-tessivar-contour/plug-in-tessivar-contour ]; then
  [ -x "$root/$plugin" ] || { echo "package: no GIMP plug-in in $deb" >&2; exit 1; }
  ldd "$root/$plugin" | grep -q "=> $root/.*/tessivar/libtessivar-toolbox.so" ||
    { echo "package: the GIMP plug-in does not find the packaged toolbox" >&2; exit 1; }
fi
if command -v lintian >/dev/null; then lintian --fail-on error "$deb"; fi
echo "package: $deb installs and runs"
