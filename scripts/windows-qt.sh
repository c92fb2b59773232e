#!/usr/bin/env bash
# Makes Qt for Windows ready at build/toolchain/qt6-mingw, where the preset
# `windows` (cmake/mingw-w64.cmake) looks for it. Taken from, in this order:
#   $WSADNIK_QT_ARCHIVE, or qt6.4.2-mingw-w64-x86_64.tar.xz in
#   ../shared/toolchains/ or beside the clone (..);
#   an unpacked Qt in $WSADNIK_QT_WINDOWS or /opt/qt6-mingw;
#   else it is built with scripts/build-qt-windows.sh (about an hour).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$root/build/toolchain/qt6-mingw
name=qt6.4.2-mingw-w64-x86_64.tar.xz

ready() { [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/plugins/platforms/qwindows.dll" ]; }

ready "$dest" && exit 0
mkdir -p "$root/build/toolchain"
rm -rf "$dest"

for archive in "${WSADNIK_QT_ARCHIVE:-}" "$root/../shared/toolchains/$name" "$root/../$name"; do
    if [ -n "$archive" ] && [ -f "$archive" ]; then
        echo "Qt dla Windows / Qt for Windows: $archive"
        tar -C "$root/build/toolchain" -xf "$archive"
        ready "$dest" && exit 0
        echo "$archive holds no qt6-mingw/ with Qt6Config.cmake and qwindows.dll" >&2
        exit 1
    fi
done

for unpacked in "${WSADNIK_QT_WINDOWS:-}" /opt/qt6-mingw; do
    if [ -n "$unpacked" ] && ready "$unpacked"; then
        echo "Qt dla Windows / Qt for Windows: $unpacked"
        ln -s "$unpacked" "$dest"
        exit 0
    fi
done

echo "No Qt for Windows at hand: building it from Debian's source now." >&2
echo "THIS IS SLOW (about an hour on 2 cores). Keep the archive it leaves in" >&2
echo "build/toolchain/ beside the clone to skip this next time." >&2
"$root/scripts/build-qt-windows.sh" "$root/build/toolchain"
tar -C "$root/build/toolchain" -xf "$root/build/toolchain/$name"
ready "$dest"
