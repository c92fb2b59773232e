# A virtual X desktop for the scripts that drive the windows; sourced.
#   desktop_start [-s WIDTHxHEIGHT] [-d DPI] [-w openbox|none]
#       starts Xvfb on a free display (DISPLAY is exported), tells programs
#       the DPI by Xft.dpi, starts openbox unless -w none, and returns when
#       both are ready.
#   desktop_stop      ends both (also done on exit).
#   at_exit COMMAND   runs COMMAND on exit, before the desktop goes; last
#                     registered runs first.
# Needs: xvfb, x11-xserver-utils (xrdb), x11-utils (xdpyinfo, xprop), openbox.

desktop_pids=()
desktop_exit=()

desktop_stop()
{
    local pid
    # The window manager first, so that it does not complain of a lost display.
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        pid=${desktop_pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    desktop_pids=()
}

at_exit() { desktop_exit+=("$1"); }

desktop_on_exit()
{
    local status=$? i
    for ((i = ${#desktop_exit[@]} - 1; i >= 0; i--)); do
        eval "${desktop_exit[i]}" || true
    done
    desktop_exit=()
    desktop_stop
    exit "$status"
}
trap desktop_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

desktop_start()
{
    local size=1280x1024 dpi=96 wm=openbox OPTIND option number
    while getopts "s:d:w:" option; do
        case $option in
        s) size=$OPTARG ;;
        d) dpi=$OPTARG ;;
        w) wm=$OPTARG ;;
        *) return 64 ;;
        esac
    done
    local tool
    for tool in Xvfb xrdb xdpyinfo xprop; do
        command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install xvfb x11-xserver-utils x11-utils)" >&2; return 1; }
    done
    [ "$wm" = none ] || command -v "$wm" >/dev/null || { echo "missing: $wm (apt-get install $wm)" >&2; return 1; }
    desktop_stop
    # The server picks a free display number and tells it when it listens.
    exec {desktop_fd}< <(exec Xvfb -displayfd 1 -screen 0 "${size}x24" -dpi "$dpi" -nolisten tcp -noreset 2>/dev/null)
    desktop_pids+=($!)
    read -r -t 10 number <&"$desktop_fd" || { echo "Xvfb did not start" >&2; return 1; }
    exec {desktop_fd}<&-
    export DISPLAY=:$number
    xdpyinfo >/dev/null 2>&1 || { echo "no X server on $DISPLAY" >&2; return 1; }
    # A desktop tells its programs its DPI setting through Xft.dpi.
    echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
    if [ "$wm" != none ]; then
        "$wm" >/dev/null 2>&1 &
        desktop_pids+=($!)
        local _
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.05
        done
        # The check window stands before openbox manages windows: its
        # _NET_SUPPORTED list is the last thing it sets.
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS && break
            sleep 0.05
        done
        sleep 0.3
    fi
}
