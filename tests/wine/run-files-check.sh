#!/bin/sh
# Builds the Windows file layer with mingw-w64 and runs its check under wine,
# in a wine prefix of its own under build/.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/wine-files-check"
mkdir -p "$out/prefix"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -static \
    -I"$root/src/platform/system" "$root/tests/wine/files_check.cpp" \
    "$root/src/platform/system/files.cpp" "$root/src/platform/system/console.cpp" \
    -lshell32 -o "$out/files_check.exe"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# The prefix's server and devices go with the check, whatever its end.
trap 'WINEPREFIX="$out/prefix" "$wineserver" -k 2>/dev/null || true' EXIT
WINEPREFIX="$out/prefix" WINEDEBUG=-all "$wine" "$out/files_check.exe"
