#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots: the built program under a virtual
# display with a small window manager, driven by mouse and keyboard as a user
# drives it. Needs: Xvfb, openbox, xdotool, imagemagick (import, convert).
#   scripts/screenshots.sh [build folder, default build/dev]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
out=$root/docs/screenshots
for tool in Xvfb openbox xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install xvfb openbox xdotool imagemagick)" >&2; exit 1; }
done

# A throwaway application folder: the program as built, its load folder with
# the sample point file, an empty wsad folder.
tmp=$(mktemp -d)
app=$tmp/Wsadnik
mkdir "$app"
cp "$build/app/wsadnik" "$app/"
mkdir -p "$app/load" "$app/wsad"
cp "$root/samples/punkty.txt" "$app/load/"
printf '1,10,20,30,W\r\n2,11;5,21,31,W\r\n' >"$app/load/zly.txt"   # a ";" in item 7

width=800 height=600
. "$root/scripts/lib/desktop.sh"
at_exit 'rm -rf "$tmp"'
desktop_start -s ${width}x${height} -d 96 -w openbox
export LANG=pl_PL.UTF-8
"$app/wsadnik" >/dev/null 2>&1 &
program=$!
at_exit 'kill $program 2>/dev/null; wait $program 2>/dev/null'
mkdir -p "$out"

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }
keys() { xdotool key --delay 120 "$@"; sleep 0.4; }
# The windows open centred, so a shot is the centre of the screen.
shot() {
    sleep 0.8
    import -window root -crop "$2x$3+$(((width - $2) / 2))+$(((height - $3) / 2))" +repage "$out/$1.png"
    echo "$out/$1.png"
}

main=$(window '^Wsadnik$')
shot main 340 290

click "$main" 20 10                      # Punkty
dialog=$(window '^Dane uzup')
click "$dialog" 150 148                  # Dalej with both fields empty
shot dialog-refused 360 260
keys Return
click "$dialog" 150 30                   # a precinct in List1
click "$dialog" 150 120                  # kerg1(0)
xdotool type --delay 60 'GKN.6640.123.2024'
shot dialog 360 260

click "$dialog" 150 148                  # Dalej
chooser=$(window '^Wyb')
click "$chooser" 40 10                   # Punkty ZUDP
shot chooser 360 320

keys Down Down Down Down Down Down Down Return  # W
picker=$(window '^Commander$')
shot picker 600 520

click "$picker" 260 44                   # punkty.txt in File1
xdotool click --repeat 2 --delay 80 1    # double-click
shot saved 600 520
keys Return
chooser=$(window '^Wyb')
shot chooser-again 360 220

# The next conversion from the keyboard alone: F10 and Enter open
# "Punkty ZUDP" at CO, six Downs reach W; Tab into File1 selects the first
# file, Down the malformed one, Enter converts it.
keys F10 Return Down Down Down Down Down Down Return
picker=$(window '^Commander$')
keys Tab Down Return
shot malformed 600 520
keys Return
keys F10 Return                          # Zamknij
chooser=$(window '^Wyb')

click "$chooser" 120 10                  # Koniec: back to the main window
main=$(window '^Wsadnik$')
click "$main" 70 10                      # Koniec
shot quit 420 300
keys Tab Return                          # Nie
