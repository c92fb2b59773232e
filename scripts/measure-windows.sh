#!/usr/bin/env bash
# Opens every window of the built program many times on a virtual display, as
# a user does with the mouse, and measures each window's outer size and place
# as the X server and the window manager see them (frame included).
#   scripts/measure-windows.sh [-n ROUNDS] [-d DPI] [-w openbox|none] [-x DISPLAY] [build folder]
# Prints one line per opening and a summary per window; exits 1 when any
# opening is off its size (more than 1 px) or off centre (more than 1 px).
# Needs: Xvfb, xdotool, xwininfo/xprop (x11-utils), openbox for -w openbox.
set -euo pipefail

rounds=20 dpi=96 wm=openbox display=:93
while getopts "n:d:w:x:" option; do
    case $option in
    n) rounds=$OPTARG ;;
    d) dpi=$OPTARG ;;
    w) wm=$OPTARG ;;
    x) display=$OPTARG ;;
    *) exit 64 ;;
    esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)

tmp=$(mktemp -d)
app=$tmp/Wsadnik
mkdir -p "$app/load" "$app/wsad"
cp "$build/app/wsadnik" "$app/"
cp "$root/samples/punkty.txt" "$app/load/"

export DISPLAY=$display
width=1280 height=1024
# A server of an earlier run may still be going away.
for _ in $(seq 50); do [ -e "/tmp/.X${DISPLAY#:}-lock" ] || break; sleep 0.1; done
Xvfb "$DISPLAY" -screen 0 ${width}x${height}x24 -dpi "$dpi" -nolisten tcp -noreset >/dev/null 2>&1 &
pids=($!)
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "no X server on $DISPLAY" >&2; exit 1; }
# A desktop tells its programs its DPI setting through Xft.dpi.
echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
fi
(cd "$app" && LANG=pl_PL.UTF-8 ./wsadnik >/dev/null 2>"${WSADNIK_LOG:-/dev/null}") &
pids+=($!)

px() { echo $(( ($1 * dpi + 720) / 1440 )); }          # twips to pixels
expected() {                                            # outer size in twips
    case $1 in
    main) echo "$(px 4380) $(px 3540)" ;;
    dialog) echo "$(px 4575) $(px 3015)" ;;
    chooser) echo "$(px 4680) $(px 2205)" ;;
    picker) echo "$(px 7965) $(px 6765)" ;;
    esac
}
window() {
    local id='' tries=$(( ${2:-20} * 10 ))
    # A search can trip over a window that closes meanwhile; it is repeated.
    for _ in $(seq "$tries"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "window '$1' did not show" >&2; import -window root "${TMPDIR:-/tmp}/measure-windows-failed.png" 2>/dev/null; exit 1; }
    echo "$id"
}
# Outer geometry: the client window grown by the frame the window manager drew.
outer() {
    local id=$1 x y w h l=0 r=0 t=0 b=0
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
        /  Width:/ {print "w=" $2} /  Height:/ {print "h=" $2}')"
    local extents
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
declare -A seen bad
measure() {
    local name=$1 id=$2 x y w h ew eh verdict=ok grow=0
    sleep 0.5
    read -r x y w h <<<"$(outer "$id")"
    read -r ew eh <<<"$(expected "$name")"
    # Taller only where the frame and menu bar would cut the lowest control
    # off: the dialog's "Anuluj" (no menu bar), the picker's lists (a menu bar
    # of 16 to 24 px at 96 dpi).
    local t b need
    read -r t b <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ' | awk -F, '{print $3+0, $4+0}')"
    t=${t:-0} b=${b:-0}
    case $name in
    dialog) need=$(( t + b + $(px 2895) )); (( need > eh )) && eh=$need ;;
    picker) need=$(( t + b + $(px 6645) + $(px 300) )); (( need > eh )) && eh=$need && grow=$(px 60) ;;
    esac
    local dx=$(( 2 * x + w - width )) dy=$(( 2 * y + h - height ))
    if (( w < ew - 1 || w > ew + 1 || h < eh - 1 - grow || h > eh + 1 + grow )); then verdict="SIZE (expected ${ew}x${eh})"; fi
    if (( dx < -2 || dx > 2 || dy < -2 || dy > 2 )); then verdict="$verdict OFF-CENTRE"; fi
    seen[$name]+="${w}x${h}+${x}+${y} "
    [ "$verdict" = ok ] || bad[$name]=$(( ${bad[$name]:-0} + 1 ))
    printf "%-8s %4dx%-4d at %4d,%-4d frame %s %s\n" "$name" "$w" "$h" "$x" "$y" "$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.*= *//p" | tr -d " ")" "$verdict"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

for round in $(seq "$rounds"); do
    main=$(window '^Wsadnik$'); measure main "$main"
    click "$main" "$(px 300)" "$(px 150)"                       # Punkty
    dialog=$(window '^Dane uzup'); measure dialog "$dialog"
    click "$dialog" "$(px 2887)" "$(px 200)"                     # a precinct
    click "$dialog" "$(px 2887)" "$(px 1822)"                    # kerg1(0)
    xdotool type --delay 30 "A$round"
    click "$dialog" "$(px 2887)" "$(px 2227)"                    # Dalej
    chooser=$(window '^Wyb'); measure chooser "$chooser"
    for attempt in 1 2 3; do
        click "$chooser" "$(px 600)" "$(px 150)"                 # Punkty ZUDP
        sleep 0.3
        xdotool key --delay 60 Down Down Down Down Down Down Down Return   # W
        picker=$(window '^Commander$' 5 2>/dev/null) && break
        xdotool key Escape Escape
    done
    picker=$(window '^Commander$'); measure picker "$picker"
    click "$picker" "$(px 375)" "$(px 150)"                      # Zamknij
    chooser=$(window '^Wyb'); measure chooser "$chooser"
    click "$chooser" "$(px 1700)" "$(px 150)"                    # Koniec
    sleep 0.3
done

echo "== $rounds rounds, $dpi dpi, window manager: $wm"
status=0
for name in main dialog chooser picker; do
    read -r ew eh <<<"$(expected "$name")"
    sizes=$(tr ' ' '\n' <<<"${seen[$name]:-}" | sed '/^$/d' | sort | uniq -c | tr -s ' ' | paste -sd, -)
    grown=''
    case $name in dialog | picker) grown=' (or taller to show the lowest control)' ;; esac
    printf '%-8s table %dx%d%s; %s openings off; seen:%s\n' "$name" "$ew" "$eh" "$grown" "${bad[$name]:-0}" "$sizes"
    [ "${bad[$name]:-0}" -eq 0 ] || status=1
done
exit $status
