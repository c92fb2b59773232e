#!/usr/bin/env bash
# The Windows ZIP, made on Debian 12: installs the cross compiler, makes Qt
# for Windows ready (scripts/windows-qt.sh), builds the preset `windows` and
# packs build/windows/wsadnik-<version>-win64.zip.
#   scripts/windows-build.sh          the two programs, the guide and the ZIP
#   scripts/windows-build.sh --all    also the tests, for scripts/windows-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh g++-mingw-w64-x86-64-posix qt6-base-dev-tools
scripts/windows-qt.sh
cmake --preset windows >/dev/null
if [ "${1:-}" = --all ]; then
    nice cmake --build --preset windows -j2
else
    nice cmake --build --preset windows -j2 --target wsadnik wsadnik-convert guide
fi
(cd build/windows && cpack -G ZIP >/dev/null)
ls -l build/windows/wsadnik-*-win64.zip
