#!/usr/bin/env bash
# Opens every window of the built program many times on a virtual display, as
# a user does, and measures each window's outer size and place as the X
# server and the window manager see them (frame included).
#   scripts/measure-windows.sh [-n ROUNDS] [-d DPI] [-w openbox|none] [-W [-O]] [build folder]
# -W: the Windows build (default build/windows) under wine, in a wine prefix
# of its own where wine draws every frame itself by the system's metrics
# (Decorated=N), so that the X window is the whole window rectangle as on
# Windows; it is driven by keyboard, the Linux build by mouse. -O: the window
# manager draws the frames instead (wine's default), for comparison only:
# wine then tells the program a frame of its own guess.
# Prints one line per opening and a summary per window; exits 1 when any
# opening is off its size (more than 1 px) or off centre (more than 1 px).
# Needs: Xvfb, xdotool, xwininfo/xprop (x11-utils), openbox for -w openbox,
# wine64 for -W.
set -euo pipefail

rounds=20 dpi=96 wm=openbox windows_build= decorated=N
while getopts "n:d:w:WO" option; do
    case $option in
    n) rounds=$OPTARG ;;
    d) dpi=$OPTARG ;;
    w) wm=$OPTARG ;;
    W) windows_build=1 ;;
    O) decorated=Y ;;
    *) exit 64 ;;
    esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "$windows_build" ]; then
    build=$(cd "${1:-$root/build/windows}" && pwd)
else
    build=$(cd "${1:-$root/build/dev}" && pwd)
fi

tmp=$(mktemp -d)
width=1280 height=1024
. "$root/scripts/lib/desktop.sh"
. "$root/scripts/lib/xdo.sh"
. "$root/scripts/lib/walk.sh"
at_exit 'rm -rf "$tmp"'
desktop_start -s ${width}x${height} -d "$dpi" -w "$wm"
xdo_failed_png=${TMPDIR:-/tmp}/measure-windows-failed.png
walk_dpi=$dpi
if [ -n "$windows_build" ]; then
    . "$root/scripts/lib/wine.sh"
    # The build's own application folder; Qt's DLLs come from wine-run.sh's
    # path.
    export WSADNIK_WINEPREFIX=$build/wineprefix-frames-$decorated
    at_exit 'wine_end "$WSADNIK_WINEPREFIX"'
    "$build/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d $decorated /f >/dev/null 2>&1
    "$build/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    (cd "$build/app" && exec "$build/wine-run.sh" wsadnik.exe >/dev/null 2>"${WSADNIK_LOG:-/dev/null}") &
    # Wine's frame stands inside the X window, so its clicks would land off
    # the controls: the road goes by keyboard (F10 opens a window's menu
    # bar). Wine takes its time on first start.
    walk_by=keys walk_first_wait=90 xdo_key_delay=80
else
    app=$tmp/Wsadnik
    mkdir -p "$app/load" "$app/wsad"
    cp "$build/app/wsadnik" "$app/"
    cp "$root/samples/punkty.txt" "$app/load/"
    (cd "$app" && LANG=pl_PL.UTF-8 exec ./wsadnik >/dev/null 2>"${WSADNIK_LOG:-/dev/null}") &
    walk_by=mouse xdo_key_delay=60
fi
xdo_pause=0.3 xdo_type_delay=30
program=$!
at_exit 'kill $program 2>/dev/null; wait $program 2>/dev/null'

expected() {                                            # outer size in pixels
    local w h
    read -r w h <<<"$(window_twips "$1")"
    echo "$(twips_to_px "$w") $(twips_to_px "$h")"
}
# Outer geometry: the client window grown by the frame the window manager drew.
outer() {
    local id=$1 x y w h _ l=0 r=0 t=0 b=0
    read -r x y w h _ <<<"$(xdo_geometry "$id")"
    local extents
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
declare -A seen bad
measure() {
    local name=$1 id=$2 x y w h ew eh verdict=ok grow=0 lowest
    sleep 0.5
    read -r x y w h <<<"$(outer "$id")"
    read -r ew eh <<<"$(expected "$name")"
    lowest=$(window_lowest "$name")
    # Taller only where the frame and menu bar would cut the lowest control
    # off: the dialog's "Anuluj" (no menu bar), the picker's lists (a menu bar
    # of 16 to 24 px at 96 dpi).
    local t b need
    read -r t b <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ' | awk -F, '{print $3+0, $4+0}')"
    t=${t:-0} b=${b:-0}
    local lo=$((eh - 1)) hi=$((eh + 1))
    if [ -n "$windows_build" ]; then
        # The frame is inside the window. Taller by just enough to show the
        # lowest control below wine's frame (25 px at 96 dpi, openbox's is 21)
        # and menu bar (22 px): 17 and 39 px at 96 dpi, 13 and 31 px on Linux.
        case $name in
        dialog) hi=$(( eh + $(twips_to_px 255) + 1 )) ;;
        picker) hi=$(( eh + $(twips_to_px 585) + 1 )) ;;
        esac
    else
        case $name in
        dialog) need=$(( t + b + $(twips_to_px "$lowest") )); (( need > eh )) && eh=$need ;;
        picker) need=$(( t + b + $(twips_to_px "$lowest") + $(twips_to_px 300) )); (( need > eh )) && eh=$need && grow=$(twips_to_px 60) ;;
        esac
        lo=$((eh - 1 - grow)) hi=$((eh + 1 + grow))
    fi
    local dx=$(( 2 * x + w - width )) dy=$(( 2 * y + h - height ))
    if (( w < ew - 1 || w > ew + 1 || h < lo || h > hi )); then verdict="SIZE (expected ${ew}x${eh})"; fi
    if (( dx < -2 || dx > 2 || dy < -2 || dy > 2 )); then verdict="$verdict OFF-CENTRE"; fi
    seen[$name]+="${w}x${h}+${x}+${y} "
    [ "$verdict" = ok ] || bad[$name]=$(( ${bad[$name]:-0} + 1 ))
    printf "%-8s %4dx%-4d at %4d,%-4d frame %s %s\n" "$name" "$w" "$h" "$x" "$y" "$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.*= *//p" | tr -d " ")" "$verdict"
}
# Each window where it opens: the main window once a round, the chooser
# twice (from the dialog and back from the picker).
at_window() {
    case $1 in
    main | dialog | chooser | picker | chooser-again) measure "$2" "$3" ;;
    esac
}

for round in $(seq "$rounds"); do
    walk_case="A$round"
    walk at_window
    sleep 0.3
done

who=
[ -z "$windows_build" ] || who=", the Windows build under wine, frames drawn by $([ "$decorated" = N ] && echo wine || echo "$wm")"
echo "== $rounds rounds, $dpi dpi, window manager: $wm$who"
status=0
for name in main dialog chooser picker; do
    read -r ew eh <<<"$(expected "$name")"
    sizes=$(tr ' ' '\n' <<<"${seen[$name]:-}" | sed '/^$/d' | sort | uniq -c | tr -s ' ' | paste -sd, -)
    grown=''
    [ "$(window_lowest "$name")" = 0 ] || grown=' (or taller to show the lowest control)'
    printf '%-8s table %dx%d%s; %s openings off; seen:%s\n' "$name" "$ew" "$eh" "$grown" "${bad[$name]:-0}" "$sizes"
    [ "${bad[$name]:-0}" -eq 0 ] || status=1
done
exit $status
