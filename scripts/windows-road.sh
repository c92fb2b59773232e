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
for tool in Xvfb openbox xdotool import unzip; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
if [ -n "$shots" ] && ! dpkg -s fonts-wine >/dev/null 2>&1; then
    echo "missing: fonts-wine (apt-get install fonts-wine)" >&2
    exit 1
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# A wine prefix of this build folder; no PATH to Qt or the compiler's DLLs, so
# the program runs on what the ZIP carries.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -z "$shots" ] || WINEPREFIX=$build/wineprefix-shots
unset WINEPATH
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init
    "$wineserver" -w
fi
if [ -n "$shots" ]; then
    # Wine's own frames, with the whole caption, as Windows draws them; its
    # Tahoma and the frame buttons' Marlett, which Debian's wine does not
    # find where fonts-wine puts them.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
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
# Around a message box wider than its window, a Windows desktop's own blue.
xsetroot -solid '#3a6ea5' 2>/dev/null || true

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
# A shot holds every window on the screen (a menu and a message box are
# windows of their own), cropped to them all.
shot() {
    [ -n "$shots" ] || return 0
    sleep 1
    mkdir -p "$shots"
    local id x y w h state left=$width top=$height right=0 bottom=0
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
        eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
            /  Width:/ {print "w=" $2} /  Height:/ {print "h=" $2} /Map State:/ {print "state=" $3}')"
        [ "$state" = IsViewable ] && ((x >= 0 && y >= 0 && w > 1 && h > 1 && w < width)) || continue
        ((x < left)) && left=$x
        ((y < top)) && top=$y
        ((x + w > right)) && right=$((x + w))
        ((y + h > bottom)) && bottom=$((y + h))
    done
    ((right > left)) || fail "nothing on the screen for the picture $1"
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$shots/windows-$1.png"
    echo "$shots/windows-$1.png"
}

# The road as a user takes it with the mouse.
by_mouse() {
    main=$(window '^Wsadnik$')
    click "$main" 27 10                      # Punkty
    dialog=$(window '^Dane uzup')
    click "$dialog" 111 20                   # Adamów, the first precinct
    click "$dialog" 191 122                  # Numer sprawy
    xdotool type --delay 80 'K-12/04'
    click "$dialog" 191 149                  # Dalej
    chooser=$(window '^Wyb')
    click "$chooser" 40 10                   # Punkty ZUDP
    keys Down Down Down Down Down Down Down Return   # W
    picker=$(window '^Commander$')
    click "$picker" 246 48                   # punkty.txt in load\
    xdotool click --repeat 2 --delay 80 1    # double-click
    saved
    keys Return                              # OK
    chooser=$(window '^Wyb')
    click "$chooser" 120 10                  # Koniec: back to the main window
    main=$(window '^Wsadnik$')
    click "$main" 70 10                      # Koniec
    keys Return                              # Tak
}

# The same road by keyboard, where wine's frame inside the X window would
# put clicks off the controls; with the pictures on the way.
by_keys() {
    main=$(window '^Wsadnik$')
    shot main
    keys F10 Return                          # Punkty
    window '^Dane uzup' >/dev/null
    keys Tab Tab Return                      # Dalej with both fields empty
    window '^Wsadnik$' >/dev/null
    shot refused
    keys Return                              # OK; the focus is on Numer sprawy
    xdotool type --delay 80 'K-12/04'
    keys shift+Tab
    xdotool type --delay 80 'Adam'           # Adamów
    shot dialog
    keys Tab Tab Return                      # Dalej
    window '^Wyb' >/dev/null
    keys F10 Return Down Down Down Down Down Down   # Punkty ZUDP, on W
    shot chooser
    keys Return                              # W
    window '^Commander$' >/dev/null
    shot picker
    keys Tab Return                          # punkty.txt, the first file
    saved
    shot saved
    keys Return                              # OK
    window '^Wyb' >/dev/null
    # A malformed file, after the picture of load\ as the ZIP has it: a ";"
    # in item 7, the second point's X.
    printf '1,10,20,30,W\r\n2,11;5,21,31,W\r\n3,12,22,32,W\r\n' >"$app/load/zly.txt"
    keys F10 Return Down Down Down Down Down Down Return   # W again
    window '^Commander$' >/dev/null
    keys Tab Down Return                     # zly.txt
    timeout 30 xdotool search --sync --onlyvisible --name '^Wsadnik$' >/dev/null || fail "no message on zly.txt"
    shot malformed
    keys Return                              # OK: the picker stays
    keys F10 Return                          # Zamknij
    window '^Wyb' >/dev/null
    keys F10 Right Return                    # Koniec: back to the main window
    window '^Wsadnik$' >/dev/null
    keys F10 Right Return                    # Koniec
    shot quit
    keys Return                              # Tak
}

# The message box "Dane zapisano w pliku …" stands over the picker.
saved() {
    for _ in $(seq 40); do
        [ -f "$app/wsad/woda.wsd" ] && break
        sleep 0.5
    done
    [ -f "$app/wsad/woda.wsd" ] || fail "no wsad\\woda.wsd after choosing punkty.txt"
    timeout 30 xdotool search --sync --onlyvisible --name '^Wsadnik$' >/dev/null || fail "no message after saving"
}

if [ -n "$shots" ]; then by_keys; else by_mouse; fi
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
