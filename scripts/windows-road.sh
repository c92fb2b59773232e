#!/usr/bin/env bash
# The Windows program from its ZIP, under wine on a virtual display with a
# window manager, driven as a user drives it: main window, "Punkty", the case
# data, "Dalej", "Punkty ZUDP", "W", a double-click on the sample in load\,
# the message, OK, back at the chooser, "Koniec" twice and "Tak". Then
# wsad\woda.wsd must be byte for byte the file written below.
#   scripts/windows-road.sh [ZIP] [--shots]
#   ZIP: default build/windows/wsadnik-*-win64.zip; --shots: the same road by
#   keyboard in a wine prefix where wine draws every frame as Windows does
#   (Decorated=N), also refusing empty case data and a malformed file, and
#   saves docs/screenshots/windows-*.png, each cropped to the windows shown.
#   Needs: wine64, Xvfb, openbox, xdotool, imagemagick, unzip, x11-utils;
#   for --shots also fonts-wine (the frames' buttons and wine's Tahoma).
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
for tool in Xvfb openbox xdotool import unzip xwininfo; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
. "$root/scripts/lib/desktop.sh"
. "$root/scripts/lib/xdo.sh"
. "$root/scripts/lib/walk.sh"
. "$root/scripts/lib/wine.sh"

# A wine prefix of this build folder; no PATH to Qt or the compiler's DLLs, so
# the program runs on what the ZIP carries. The shots' prefix has wine's own
# frames, which the mouse road's clicks would land beside.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -z "$shots" ] || WINEPREFIX=$build/wineprefix-shots
unset WINEPATH
wine_ready "$WINEPREFIX"
[ -z "$shots" ] || wine_own_frames "$WINEPREFIX"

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
# Around a message box wider than its window, a Windows desktop's own blue.
xsetroot -solid '#3a6ea5' 2>/dev/null || true

(cd "$app" && exec "$wine" wsadnik.exe) >"$build/road-wsadnik.log" 2>&1 &
program=$!

xdo_fail_label="ROAD FAILED" xdo_failed_png=$build/road-failure.png
xdo_pause=0.5 xdo_key_delay=150 xdo_type_delay=80 xdo_shot_pause=1
walk_case=K-12/04 walk_first_wait=90
# Wine's frame stands inside the X window, so the shots' road goes by
# keyboard.
[ -z "$shots" ] || walk_by=keys
# Each shot holds every window on the screen, cropped to them.
shot() {
    [ -n "$shots" ] || return 0
    xdo_shot "$shots/windows-$1.png"
}

# The message "Dane zapisano w pliku …" shows once the batch file stands.
saved() { [ -f "$app/wsad/woda.wsd" ] || xdo_fail "no wsad\\woda.wsd after choosing punkty.txt"; }

# The road, precinct Adamów; at the picker punkty.txt in load\ is converted
# (a double-click, or Enter on the first file), and the message's OK returns
# to the chooser. By keyboard also two turns: "Dalej" with the fields empty,
# and a malformed file.
at_window() {
    case $1:$walk_by in
    main:keys) shot main ;;
    dialog:keys)
        xdo_keys Tab Tab Return          # Dalej with both fields empty
        xdo_window "$walk_message" >/dev/null
        shot refused
        xdo_keys Return                  # OK; the focus is on Numer sprawy
        xdo_type "$walk_case"
        xdo_keys shift+Tab
        xdo_type Adam                    # Adamów
        shot dialog
        xdo_keys Tab                     # on to Numer sprawy, as the road goes on
        walk_moved=1
        ;;
    kind-w:keys) shot chooser ;;         # "Punkty ZUDP" open, on W
    picker:*)
        shot picker
        walk_pick "$3" 0                 # punkty.txt, the first file
        saved
        shot saved
        xdo_keys Return                  # OK
        walk_moved=1
        ;;
    chooser-again:keys)
        # A malformed file, after the picture of load\ as the ZIP has it:
        # line 4 of eight ends with a comma, the longest note there is.
        for n in 1 2 3 4 5 6 7 8; do
            printf '%s,5512345.12,4567890.34,210.50,W%s\r\n' $n "$([ $n = 4 ] && echo ,)"
        done >"$app/load/zly.txt"
        walk_convert_by_keys 1 shot malformed
        ;;
    main-again:*)
        if [ "$walk_by" = keys ]; then
            xdo_keys F10 Right Return    # Koniec
        else
            xdo_click "$3" 70 10         # Koniec
        fi
        shot quit
        xdo_keys Return                  # Tak
        ;;
    esac
}
walk at_window
for _ in $(seq 30); do
    kill -0 "$program" 2>/dev/null || break
    sleep 1
done
kill -0 "$program" 2>/dev/null && xdo_fail "the program did not end on Tak"

# Kind W of the sample, case K-12/04, precinct Adamów: Windows-1250, CR LF.
printf '%s\r\n' \
    $'#Punkty wodoci\xb9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n' \
    $'GZPWPZ;1;5512345.12;4567890.34;210.50;K-12/04;Adam\xf3w;P;1;2;' \
    $'GZPWPZ;2;5512350.00;4567895.10;210.45;K-12/04;Adam\xf3w;P;1;2;' \
    $'GZPWPZ;10;5512430.00;4567970.00;212.60;K-12/04;Adam\xf3w;P;1;2;' \
    '#_KONIEC' > "$tmp/expected.wsd"
if ! cmp "$tmp/expected.wsd" "$app/wsad/woda.wsd"; then
    od -c "$app/wsad/woda.wsd" | head -20 >&2
    xdo_fail "wsad\\woda.wsd differs from the expected file"
fi
[ "$(ls "$app/wsad")" = woda.wsd ] || xdo_fail "wsad\\ holds more than woda.wsd: $(ls "$app/wsad")"
echo "Windows road under wine: wsad\\woda.wsd byte for byte as expected"
