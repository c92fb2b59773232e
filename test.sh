#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the core, the
# converter and the windows (offscreen), the release archive built twice (the
# same bytes), the windows again on a virtual desktop (Xvfb, with openbox and
# without, at 96 and 144 dpi), and the Windows build's tests under wine.
# WSADNIK_SKIP_WINDOWS=1 leaves the last out, for a quick round; it needs Qt
# for Windows (scripts/windows-qt.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev
# The release archive built twice, in two folders: the same bytes.
tests/packaging/reproducible_test.sh release

scripts/setup.sh xvfb openbox x11-xserver-utils x11-utils
scripts/desktop-tests.sh build/dev

if [ "${WSADNIK_SKIP_WINDOWS:-0}" != 1 ]; then
    scripts/windows-test.sh
fi
