# Driving the windows with xdotool as a user does; sourced after desktop.sh.
#   xdo_find TITLE [SECONDS]    the id of the visible window whose title
#                               matches TITLE, once it shows (default 20 s);
#                               fails when it does not
#   xdo_window TITLE [SECONDS]  the same, and ends the script when it does not
#   xdo_click ID X Y            a left click at X,Y of the window, in pixels
#   xdo_keys KEY...             keys pressed one after another
#   xdo_type TEXT               text typed
#   xdo_shot FILE W H           the middle W x H of the screen, where the
#                               windows stand centred, saved to FILE
#   xdo_fail MESSAGE            says why, saves the screen, exits 1
# Settings: xdo_pause (seconds after a click or keys, default 0.4),
# xdo_key_delay and xdo_type_delay (ms between keys, default 120 and 60),
# xdo_failed_png (where
# xdo_fail saves the screen, default $TMPDIR/xdo-failed.png), xdo_fail_label.
# Needs: xdotool, imagemagick (import).

xdo_pause=${xdo_pause:-0.4}
xdo_key_delay=${xdo_key_delay:-120}
xdo_type_delay=${xdo_type_delay:-60}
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

xdo_shot()
{
    local width height
    read -r width height < <(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')
    sleep 0.8
    mkdir -p "$(dirname "$1")"
    import -window root -crop "$2x$3+$(((width - $2) / 2))+$(((height - $3) / 2))" +repage "$1"
    echo "$1"
}
