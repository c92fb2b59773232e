#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots: the built program under a virtual
# display with a small window manager, driven by mouse and keyboard as a user
# drives it. Needs: Xvfb, openbox, xdotool, imagemagick (import).
#   scripts/screenshots.sh [build folder, default build/dev]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
out=$root/docs/screenshots
for tool in Xvfb openbox xdotool import; do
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
# Line 4 of eight ends with a comma: the longest note a malformed file gets.
for n in 1 2 3 4 5 6 7 8; do
    printf '%s,5512345.12,4567890.34,210.50,W%s\r\n' $n "$([ $n = 4 ] && echo ,)"
done >"$app/load/zly.txt"

. "$root/scripts/lib/desktop.sh"
. "$root/scripts/lib/xdo.sh"
. "$root/scripts/lib/walk.sh"
at_exit 'rm -rf "$tmp"'
desktop_start -s 800x600 -d 96 -w openbox
export LANG=pl_PL.UTF-8
"$app/wsadnik" >/dev/null 2>&1 &
program=$!
at_exit 'kill $program 2>/dev/null; wait $program 2>/dev/null'
mkdir -p "$out"

shot() { xdo_shot "$out/$1.png" "$2" "$3"; }
# The road by mouse, with shots and two turns off it: "Dalej" with the
# fields empty, and a second conversion by keyboard alone.
walk_case=GKN.6640.123.2024
at_window() {
    case $1 in
    main) shot main 340 290 ;;
    dialog)
        walk_on "$3" "$(walk_row_of dialog-filled)"   # Dalej with both fields empty
        shot dialog-refused 360 260
        xdo_keys Return
        ;;
    dialog-filled) shot dialog 360 260 ;;
    kinds) shot chooser 360 320 ;;       # "Punkty ZUDP" open
    picker)
        shot picker 600 520
        walk_pick "$3" 0                 # punkty.txt
        shot saved 600 520
        xdo_keys Return
        walk_moved=1
        ;;
    chooser-again)
        shot chooser-again 360 220
        # The next conversion from the keyboard alone, of the malformed file.
        walk_convert_by_keys 1 shot malformed 600 520
        ;;
    main-again)
        xdo_click "$3" 70 10             # Koniec
        shot quit 420 300
        xdo_keys Tab Return              # Nie
        ;;
    esac
}
walk at_window
