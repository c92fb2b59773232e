#!/usr/bin/env bash
# Runs the window tests on a virtual X display, as on a user's desktop: with
# openbox and with no window manager, at 96 and 144 dpi. The desktop test
# opens every window many times in a row (WSADNIK_OPENINGS, default 20).
#   scripts/desktop-tests.sh [build folder, default build/dev]
# WSADNIK_DESKTOP_TESTS picks tests by name pattern (default windows_*_test).
# Needs: xvfb, openbox, x11-xserver-utils (xrdb), x11-utils (xdpyinfo).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
export WSADNIK_OPENINGS=${WSADNIK_OPENINGS:-20}
tests=()
for test in "$build"/tests/windows/${WSADNIK_DESKTOP_TESTS:-windows_*_test}; do
    [ -x "$test" ] && tests+=("$test")
done
[ ${#tests[@]} -gt 0 ] || { echo "no window tests in $build" >&2; exit 1; }

. "$root/scripts/lib/desktop.sh"

failed=0
for dpi in 96 144; do
    for wm in openbox none; do
        desktop_start -s 1280x1024 -d "$dpi" -w "$wm"
        echo "== window tests on $DISPLAY, $dpi dpi, window manager: $wm, $WSADNIK_OPENINGS openings"
        for test in "${tests[@]}"; do
            if QT_QPA_PLATFORM=xcb "$test" -silent >"$build/desktop-$(basename "$test")-$dpi-$wm.log" 2>&1; then
                echo "   ok    $(basename "$test")"
            else
                echo "   FAIL  $(basename "$test") (log: $build/desktop-$(basename "$test")-$dpi-$wm.log)"
                grep -E "^(FAIL|   Loc|   Actual|   Expected)" "$build/desktop-$(basename "$test")-$dpi-$wm.log" | head -20 || true
                failed=1
            fi
        done
        desktop_stop
    done
done
exit $failed
