# Driving the windows with xdotool as a user does; sourced after desktop.sh.
#   xdo_find TITLE [SECONDS]    the id of the visible window whose title
#                               matches TITLE, once it shows (default 20 s);
#                               fails when it does not
#   xdo_window TITLE [SECONDS]  the same, and ends the script when it does not
#   xdo_click ID X Y            a left click at X,Y of the window, in pixels
#   xdo_keys KEY...             keys pressed one after another
#   xdo_type TEXT               text typed
#   xdo_shot FILE [W H]         the middle W x H of the screen, where the
#                               windows stand centred, saved to FILE; without
#                               a size, the box around every window shown (a
#                               menu and a message box are windows of their
#                               own)
#   xdo_geometry ID             "X Y WIDTH HEIGHT STATE" of the window
#   xdo_fail MESSAGE            says why, saves the screen, exits 1
# Settings: xdo_pause (seconds after a click or keys, default 0.4),
# xdo_key_delay and xdo_type_delay (ms between keys, default 120 and 60),
# xdo_shot_pause (seconds a window gets to draw itself before a shot, default
# 0.8), xdo_failed_png (where xdo_fail saves the screen, default
# $TMPDIR/xdo-failed.png), xdo_fail_label.
# Needs: xdotool, imagemagick (import), x11-utils (xdpyinfo, xwininfo).

xdo_pause=${xdo_pause:-0.4}
xdo_key_delay=${xdo_key_delay:-120}
xdo_type_delay=${xdo_type_delay:-60}
xdo_shot_pause=${xdo_shot_pause:-0.8}
xdo_failed_png=${xdo_failed_png:-${TMPDIR:-/tmp}/xdo-failed.png}
xdo_fail_label=${xdo_fail_label:-FAILED}

xdo_fail()
{
    echo "$xdo_fail_label: $*" >&2
    import -window root "$xdo_failed_png" 2>/dev/null && echo "screen: $xdo_failed_png" >&2
    exit 1
}

xdo_find()
{
    local id='' _
    # A search can trip over a window that closes meanwhile; it is repeated.
    for _ in $(seq $(( ${2:-20} * 10 ))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

xdo_window() { xdo_find "$@" || xdo_fail "no window \"$1\""; }

xdo_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep "$xdo_pause"; }

xdo_keys() { xdotool key --delay "$xdo_key_delay" "$@"; sleep "$xdo_pause"; }

xdo_type() { xdotool type --delay "$xdo_type_delay" "$1"; }

# Its frame left out: what the X server holds of the window itself.
xdo_geometry()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /  Width:/ {w = $2} /  Height:/ {h = $2} /Map State:/ {state = $3} END {print x, y, w, h, state}'
}

# "LEFT TOP RIGHT BOTTOM" of the box around the windows shown on a screen of
# WIDTH HEIGHT; a window as wide as the screen is the desktop's, not the
# program's.
xdo_windows_box()
{
    local id x y w h state left=$1 top=$2 right=0 bottom=0
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
        read -r x y w h state <<<"$(xdo_geometry "$id")"
        [ "$state" = IsViewable ] && ((x >= 0 && y >= 0 && w > 1 && h > 1 && w < $1)) || continue
        ((x < left)) && left=$x
        ((y < top)) && top=$y
        ((x + w > right)) && right=$((x + w))
        ((y + h > bottom)) && bottom=$((y + h))
    done
    echo "$left $top $right $bottom"
}

xdo_shot()
{
    local width height left top right bottom
    read -r width height < <(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')
    sleep "$xdo_shot_pause"
    if [ $# -ge 3 ]; then
        left=$(((width - $2) / 2)) top=$(((height - $3) / 2))
        right=$((left + $2)) bottom=$((top + $3))
    else
        read -r left top right bottom < <(xdo_windows_box "$width" "$height")
        ((right > left)) || xdo_fail "no window on the screen for $1"
    fi
    mkdir -p "$(dirname "$1")"
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$1"
    echo "$1"
}
