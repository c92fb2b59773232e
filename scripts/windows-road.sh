#!/usr/bin/env bash
# The Windows program from its ZIP, under wine on a virtual display with a
# window manager, driven as a user drives it: main window, "Punkty", the case
# data, "Dalej", "Punkty ZUDP", "W", a double-click on the sample in load\,
# the message, OK, back at the chooser, "Koniec" twice and "Tak". Then
# wsad\woda.wsd must be byte for byte the file written below.
#   scripts/windows-road.sh [ZIP] [--shots]
#   ZIP: default build/windows/wsadnik-*-win64.zip; --shots: also save
#   docs/screenshots/windows-*.png. Needs: wine64, Xvfb, openbox, xdotool,
#   imagemagick, unzip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows
zip=
shots=
for arg in "$@"; do
    case $arg in
        --shots) shots=$root/docs/screenshots ;;
        *) zip=$(realpath "$arg") ;;
    esac
done
[ -n "$zip" ] || zip=$(ls "$build"/wsadnik-*-win64.zip | head -1)
for tool in Xvfb openbox xdotool import unzip; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
. "$root/scripts/lib/desktop.sh"
. "$root/scripts/lib/xdo.sh"
. "$root/scripts/lib/walk.sh"
. "$root/scripts/lib/wine.sh"

# A wine prefix of this build folder; no PATH to Qt or the compiler's DLLs, so
# the program runs on what the ZIP carries.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wine_ready "$WINEPREFIX"

# The application folder as a user gets it: the ZIP unpacked to C:\Wsadnik.
tmp=$WINEPREFIX/drive_c/Wsadnik
rm -rf "$tmp"
mkdir -p "$tmp"
unzip -q "$zip" -d "$tmp"
app=$(echo "$tmp"/wsadnik-*)
[ -f "$app/load/punkty.txt" ] && [ -d "$app/wsad" ] || { echo "the ZIP lacks load\\ or wsad\\" >&2; exit 1; }

# The prefix's server and devices end with the road, as does the program.
at_exit 'wine_end "$WINEPREFIX"; rm -rf "$tmp"'
desktop_start -s 1024x768 -d 96 -w openbox

(cd "$app" && exec "$wine" wsadnik.exe) >"$build/road-wsadnik.log" 2>&1 &
program=$!

xdo_fail_label="ROAD FAILED" xdo_failed_png=$build/road-failure.png
xdo_pause=0.5 xdo_key_delay=150 xdo_type_delay=80
fail() { xdo_fail "$@"; }
# Menus and message boxes are windows of their own and come with a shot.
shot() {
    [ -n "$shots" ] || return 0
    xdo_shot "$shots/windows-$1.png" "$2" "$3"
}

# The road by mouse, Adamów the first precinct; at the picker a double-click
# on punkty.txt in load\ converts it, and the message's OK returns to the
# chooser.
walk_case=K-12/04 walk_first_wait=90
at_window() {
    case $1 in
    main) shot main 340 290 ;;
    dialog-filled) shot dialog 360 260 ;;
    kinds) shot chooser 360 340 ;;
    picker)
        shot picker 600 520
        xdo_click "$3" 246 48            # punkty.txt in load\
        xdotool click --repeat 2 --delay 80 1
        for _ in $(seq 40); do
            [ -f "$app/wsad/woda.wsd" ] && break
            sleep 0.5
        done
        [ -f "$app/wsad/woda.wsd" ] || fail "no wsad\\woda.wsd after the double-click"
        # The message box "Dane zapisano w pliku …" stands over the picker.
        xdo_find '^Wsadnik$' 30 >/dev/null || fail "no message after saving"
        shot saved 600 520
        xdo_keys Return                  # OK
        walk_moved=1
        ;;
    main-again)
        xdo_click "$3" 70 10             # Koniec
        shot quit 420 300
        xdo_keys Return                  # Tak
        ;;
    esac
}
walk at_window
for _ in $(seq 30); do
    kill -0 "$program" 2>/dev/null || break
    sleep 1
done
kill -0 "$program" 2>/dev/null && fail "the program did not end on Tak"

# Kind W of the sample, case K-12/04, precinct Adamów: Windows-1250, CR LF.
printf '%s\r\n' \
    $'#Punkty wodoci\xb9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n' \
    $'GZPWPZ;1;5512345.12;4567890.34;210.50;K-12/04;Adam\xf3w;P;1;2;' \
    $'GZPWPZ;2;5512350.00;4567895.10;210.45;K-12/04;Adam\xf3w;P;1;2;' \
    $'GZPWPZ;10;5512430.00;4567970.00;212.60;K-12/04;Adam\xf3w;P;1;2;' \
    '#_KONIEC' > "$tmp/expected.wsd"
if ! cmp "$tmp/expected.wsd" "$app/wsad/woda.wsd"; then
    od -c "$app/wsad/woda.wsd" | head -20 >&2
    fail "wsad\\woda.wsd differs from the expected file"
fi
[ "$(ls "$app/wsad")" = woda.wsd ] || fail "wsad\\ holds more than woda.wsd: $(ls "$app/wsad")"
echo "Windows road under wine: wsad\\woda.wsd byte for byte as expected"
