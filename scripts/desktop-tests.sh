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
for tool in Xvfb openbox xrdb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install xvfb openbox x11-xserver-utils x11-utils)" >&2; exit 1; }
done
tests=()
for test in "$build"/tests/windows/${WSADNIK_DESKTOP_TESTS:-windows_*_test}; do
    [ -x "$test" ] && tests+=("$test")
done
[ ${#tests[@]} -gt 0 ] || { echo "no window tests in $build" >&2; exit 1; }

pids=()
stop() { [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; pids=(); }
trap stop EXIT

failed=0
for dpi in 96 144; do
    for wm in openbox none; do
        # A free display number, told by the server itself.
        exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp -noreset 2>/dev/null)
        pids+=($!)
        read -r -t 10 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
        export DISPLAY=:$number
        # A desktop tells its programs its DPI setting through Xft.dpi.
        echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
        if [ "$wm" = openbox ]; then
            openbox >/dev/null 2>&1 &
            pids+=($!)
            for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
            sleep 0.5  # the check window comes before openbox is ready
        fi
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
        stop
    done
done
exit $failed
