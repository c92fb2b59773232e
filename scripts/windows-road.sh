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
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# A wine prefix of this build folder; no PATH to Qt or the compiler's DLLs, so
# the program runs on what the ZIP carries.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init
    "$wineserver" -w
fi

# The application folder as a user gets it: the ZIP unpacked to C:\Wsadnik.
tmp=$WINEPREFIX/drive_c/Wsadnik
rm -rf "$tmp"
mkdir -p "$tmp"
unzip -q "$zip" -d "$tmp"
app=$(echo "$tmp"/wsadnik-*)
[ -f "$app/load/punkty.txt" ] && [ -d "$app/wsad" ] || { echo "the ZIP lacks load\\ or wsad\\" >&2; exit 1; }

width=1024 height=768
. "$root/scripts/lib/desktop.sh"
# The prefix's server and devices end with the road, as does the program.
at_exit '"$wineserver" -k 2>/dev/null; rm -rf "$tmp"'
desktop_start -s ${width}x${height} -d 96 -w openbox

(cd "$app" && exec "$wine" wsadnik.exe) >"$build/road-wsadnik.log" 2>&1 &
program=$!

fail() {
    echo "ROAD FAILED: $*" >&2
    import -window root "$build/road-failure.png" 2>/dev/null && echo "screen: $build/road-failure.png" >&2
    exit 1
}
# The window named so, once it is shown; wine takes its time on first start.
window() {
    local id
    id=$(timeout 90 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [ -n "$id" ] || fail "no window \"$1\""
    echo "$id"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }
keys() { xdotool key --delay 150 "$@"; sleep 0.5; }
# The windows open centred, so a shot is the centre of the screen; menus and
# message boxes are windows of their own and come with it.
shot() {
    [ -n "$shots" ] || return 0
    sleep 0.8
    mkdir -p "$shots"
    import -window root -crop "$2x$3+$(((width - $2) / 2))+$(((height - $3) / 2))" +repage \
        "$shots/windows-$1.png"
    echo "$shots/windows-$1.png"
}

main=$(window '^Wsadnik$')
shot main 340 290
click "$main" 27 10                      # Punkty
dialog=$(window '^Dane uzup')
click "$dialog" 111 20                   # Adamów, the first precinct
click "$dialog" 191 122                  # Numer sprawy
xdotool type --delay 80 'K-12/04'
shot dialog 360 260
click "$dialog" 191 149                  # Dalej
chooser=$(window '^Wyb')
click "$chooser" 40 10                   # Punkty ZUDP
shot chooser 360 340
keys Down Down Down Down Down Down Down Return   # W
picker=$(window '^Commander$')
shot picker 600 520
click "$picker" 246 48                   # punkty.txt in load\
xdotool click --repeat 2 --delay 80 1    # double-click
for _ in $(seq 40); do
    [ -f "$app/wsad/woda.wsd" ] && break
    sleep 0.5
done
[ -f "$app/wsad/woda.wsd" ] || fail "no wsad\\woda.wsd after the double-click"
# The message box "Dane zapisano w pliku …" stands over the picker.
timeout 30 xdotool search --sync --onlyvisible --name '^Wsadnik$' >/dev/null || fail "no message after saving"
shot saved 600 520
keys Return                              # OK
chooser=$(window '^Wyb')
click "$chooser" 120 10                  # Koniec: back to the main window
main=$(window '^Wsadnik$')
click "$main" 70 10                      # Koniec
shot quit 420 300
keys Return                              # Tak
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
