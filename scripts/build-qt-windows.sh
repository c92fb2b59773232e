#!/usr/bin/env bash
# Builds Qt 6.4.2 for Windows x64 with Debian 12's mingw-w64 (posix threads)
# from Debian's own qt6-base source, and packs it as
#   OUTDIR/qt6.4.2-mingw-w64-x86_64.tar.xz   (unpacks to qt6-mingw/)
# Only what Wsadnik needs: Core, Gui, Widgets, Test and the Windows platform
# plugin, as DLLs. No SVG, OpenGL, ICU or tablet events (Debian's source has
# no wintab header). moc, rcc and uic stay Debian's qt6-base-dev of the same
# version, so a project using it configures with -DQT_HOST_PATH=/usr.
#
# Slow: about an hour on 2 cores. Needs root for apt-get.
#   Usage: scripts/build-qt-windows.sh OUTDIR
#   WORK=/tmp/qt-windows (sources and build), PREFIX=/opt/qt6-mingw (install)
set -euo pipefail
out=$(realpath -m "${1:?usage: $0 OUTDIR}")
work=${WORK:-/tmp/qt-windows}
prefix=${PREFIX:-/opt/qt6-mingw}
version=6.4.2
here=$(cd "$(dirname "$0")/.." && pwd)

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools \
    cmake ninja-build dpkg-dev >/dev/null

mkdir -p "$work"
cd "$work"
src=qtbase-everywhere-src-$version
if [ ! -d "$src" ]; then
    if ! ls qt6-base_$version+dfsg.orig.tar.xz >/dev/null 2>&1; then
        # Source packages from the same Debian mirror the machine already uses.
        if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
                > /etc/apt/sources.list.d/wsadnik-deb-src.sources
            apt-get update -q >/dev/null
        fi
        apt-get source --download-only "qt6-base=$version+dfsg-10"
    fi
    tar xf qt6-base_$version+dfsg.orig.tar.xz
fi

echo "Budowanie Qt dla Windows / building Qt for Windows: about an hour, log in $work/build.log"
cmake -S "$src" -B build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DWSADNIK_QT_WINDOWS=/nonexistent \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
    > configure.log 2>&1
nice cmake --build build --parallel 2 > build.log 2>&1
rm -rf "$prefix"
cmake --install build > install.log 2>&1

# The compiler's runtime DLLs, so that the folder runs programs as it is.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$prefix/bin/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"

mkdir -p "$out"
tar -C "$(dirname "$prefix")" -cJf "$out/qt$version-mingw-w64-x86_64.tar.xz" \
    --transform "s|^$(basename "$prefix")|qt6-mingw|" "$(basename "$prefix")"
ls -l "$out/qt$version-mingw-w64-x86_64.tar.xz"
