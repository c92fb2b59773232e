#!/usr/bin/env bash
# The Windows part of CI: the ZIP and the tests built with mingw-w64, the
# core's and the file layer's tests under wine through CTest, the Windows
# converter against the Linux one byte for byte, and the window program's
# road from its ZIP.
# Run after ./test.sh, whose build/dev holds the Linux converter (else it is
# built here). Prints what the part cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
start=$(date +%s)
step() { echo "== windows: $1 ($(( $(date +%s) - start )) s)"; }

step "packages"
scripts/setup.sh g++-mingw-w64-x86-64-posix qt6-base-dev-tools wine64 \
    xvfb openbox xdotool imagemagick unzip icoutils x11-xserver-utils x11-utils

step "build and ZIP"
scripts/windows-build.sh --all

step "icon and version information in both programs"
version=$(sed -n 's/^project(Wsadnik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for exe in build/windows/app/wsadnik.exe build/windows/app/wsadnik-convert.exe; do
    resources=$(wrestool -l "$exe")
    grep -q 'type=group_icon' <<<"$resources" || { echo "$exe carries no icon" >&2; exit 1; }
    strings=$(wrestool -x --raw --type=16 "$exe" | strings -el)
    grep -qx "$version" <<<"$strings" || { echo "$exe carries no version $version" >&2; exit 1; }
done

step "the ZIP of a second build in another folder, the same bytes"
tests/packaging/reproducible_test.sh windows

step "tests under wine, the window tests on a virtual desktop with openbox"
. scripts/lib/desktop.sh
. scripts/lib/wine.sh
# The prefix's server and its devices end with this part.
at_exit 'wine_end "$root/build/windows/wineprefix"'
desktop_start -s 1024x768 -d 96 -w openbox
# Wine's window timing is not Windows': a window test that fails there gets
# one more try, and the log shows both. The archive test reads the ZIP built
# above, the one users get, rather than packing one of its own.
ctest --preset windows --repeat until-pass:2 -E '^archive$'
tests/packaging/archive_test.sh "build/windows/wsadnik-$version-win64.zip"
# The prefix's server and its desktop process were started on this display:
# they end before it does.
wine_end "$root/build/windows/wineprefix"
desktop_stop

step "the window program's road under wine"
scripts/windows-road.sh

step "byte comparison with the Linux converter"
if [ ! -x build/dev/app/wsadnik-convert ]; then
    cmake --preset dev >/dev/null
    nice cmake --build --preset dev -j2 --target wsadnik-convert
fi
scripts/windows-compare.sh build/dev/app/wsadnik-convert build/windows

elapsed=$(( $(date +%s) - start ))
echo "== windows: all passed in $((elapsed / 60)) min $((elapsed % 60)) s"
