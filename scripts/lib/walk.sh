# The program's windows and the road a user takes through them, for the
# scripts that drive the built program; sourced after xdo.sh.
#   window_title KEY, window_twips KEY, window_lowest KEY
#       a window's title (an xdotool --name pattern), its outer size in twips
#       ("WIDTH HEIGHT") and the bottom of its lowest control in twips, for
#       the windows that grow to show it (0: none), read from the window's
#       class
#   twips_to_px TWIPS   at $walk_dpi
#   walk HOOK
#       from the main window through the case data, the chooser, the picker
#       of kind W and back to the main window, by $walk_by (mouse or keys);
#       calls HOOK POINT WINDOW ID at each point of the road below once its
#       window shows. A hook may turn off the road as long as it comes back
#       to the same window, or take the user on to the next point itself and
#       set walk_moved=1.
#   walk_pick ID DOWNS
#       at the picker (window ID) a file converted: by keys the one DOWNS
#       places below the first in its file list, by mouse the first one,
#       double-clicked; returns once the message shows
#   walk_convert_by_keys DOWNS COMMAND...
#       a turn off the road at the chooser, by keyboard alone: the picker of
#       kind W, the file DOWNS places below the first in its file list
#       converted, COMMAND run once the message shows, OK, and Zamknij back
#       to the chooser
# Settings: walk_by (mouse), walk_dpi (96), walk_case (the case number
# typed), walk_message (a message box's title: the program's name),
# walk_wait (seconds a window may take to show, 20; the first one
# walk_first_wait, 20).

walk_by=${walk_by:-mouse}
walk_dpi=${walk_dpi:-96}
walk_case=${walk_case:-K-1}
walk_message=${walk_message:-'^Wsadnik$'}
walk_wait=${walk_wait:-20}
walk_first_wait=${walk_first_wait:-20}

# The windows: a title (an xdotool --name pattern) and the class that holds
# its twips, which are read from there. The dialog grows to show "Anuluj",
# the picker its lists, where the frame and the menu bar would cut them off:
# the lowest control's bottom tells how far.
walk_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
walk_windows=(
    # key   title        class
    "main    ^Wsadnik$    src/windows/mdiform1.cpp"
    "dialog  ^Dane.uzup   src/casedata/ladowacz.cpp"
    "chooser ^Wyb         src/windows/ewmapa.cpp"
    "picker  ^Commander$  src/windows/picker.cpp"
)

# point | window | by mouse | by keys | where the mouse goes back to (after
# Escape) when the next window does not show. Mouse places are in twips of
# the window's client area; "type" types walk_case.
walk_road=(
    "main          | main    | click 300 150                                   | keys F10 Return |"                           # Punkty
    "dialog        | dialog  | click 2887 200; click 2887 1822; type           | keys Down Tab; type |"                       # a precinct, the case number
    "dialog-filled | dialog  | click 2887 2227                                 | keys Tab Return |"                           # Dalej
    "chooser       | chooser | click 600 150                                   | keys F10 Return |"                           # Punkty ZUDP
    "kinds         | chooser | keys Down Down Down Down Down Down Down         | keys Down Down Down Down Down Down |"        # to W
    "kind-w        | chooser | keys Return                                     | keys Return | chooser"                     # W
    "picker        | picker  | click 375 150                                   | keys F10 Return |"                           # Zamknij
    "chooser-again | chooser | click 1700 150                                  | keys F10 Right Return |"                     # Koniec
    "main-again    | main    |                                                 | |"
)

walk_window_row()
{
    local row
    for row in "${walk_windows[@]}"; do
        [ "${row%% *}" = "$1" ] && { echo "$row"; return; }
    done
    echo "no window $1 in the table" >&2
    return 1
}

window_title() { local row; row=$(walk_window_row "$1") && awk '{print $2}' <<<"$row"; }
walk_window_class() { local row; row=$(walk_window_row "$1") && echo "$walk_source/$(awk '{print $3}' <<<"$row")"; }
# Its outer size, as its constructor gives it to Form: "WIDTH HEIGHT".
window_twips()
{
    local class
    class=$(walk_window_class "$1") || return 1
    sed -n 's/.*: Form([^{]*{\([0-9]*\), *\([0-9]*\)}).*/\1 \2/p' "$class" | head -n 1
}
# The bottom of its lowest control, from its table of places; 0 without one.
window_lowest()
{
    local class
    class=$(walk_window_class "$1") || return 1
    awk '/\{"[^"]*", *\{[0-9]+, *[0-9]+, *[0-9]+, *[0-9]+\}\}/ {
             match($0, /\{[0-9]+, *[0-9]+, *[0-9]+, *[0-9]+\}/)
             split(substr($0, RSTART + 1, RLENGTH - 2), n, /, */)
             bottom = n[2] + n[4]; if (bottom > lowest) lowest = bottom
         }
         END { print lowest + 0 }' "$class"
}

twips_to_px() { echo $(( ($1 * walk_dpi + 720) / 1440 )); }

# Field N of the road's row I, trimmed: 0 point, 1 window, 2 by mouse,
# 3 by keys, 4 back.
walk_field()
{
    local IFS='|' fields
    read -r -a fields <<<"${walk_road[$1]}"
    sed 's/^ *//; s/ *$//' <<<"${fields[$2]:-}"
}

walk_row_of()
{
    local i
    for i in "${!walk_road[@]}"; do
        [ "$(walk_field "$i" 0)" = "$1" ] && { echo "$i"; return; }
    done
    return 1
}

# How the user goes on from row I's point, by mouse or keys.
walk_way() { walk_field "$1" $([ "$walk_by" = keys ] && echo 3 || echo 2); }

# Goes on from row I's point at the window ID.
walk_on()
{
    local id=$1 action word actions
    IFS=';' read -r -a actions <<<"$(walk_way "$2")"
    for action in "${actions[@]}"; do
        read -r -a word <<<"$action"
        case ${word[0]:-} in
        click) xdo_click "$id" "$(twips_to_px "${word[1]}")" "$(twips_to_px "${word[2]}")" ;;
        keys) xdo_keys "${word[@]:1}" ;;
        type) xdo_type "$walk_case" ;;
        '') ;;
        *) echo "walk: no action ${word[0]}" >&2; return 1 ;;
        esac
    done
}

# The id of row I's window once it shows. Where the row before names a point
# to go back to, a window not shown within 10 s is asked for again from
# there, twice at the most: a menu may not open at the first click.
walk_arrive()
{
    local i=$1 wait=$2 title back from id _
    title=$(window_title "$(walk_field "$i" 1)")
    back=$( ((i > 0)) && walk_field $((i - 1)) 4 || true)
    if [ -n "$back" ] && [ "$walk_by" = mouse ]; then
        for _ in 1 2; do
            xdo_find "$title" 10 && return
            xdotool key Escape Escape
            for ((from = $(walk_row_of "$back"); from < i; from++)); do
                id=$(xdo_window "$(window_title "$(walk_field "$from" 1)")")
                walk_on "$id" "$from"
            done
        done
    fi
    xdo_window "$title" "$wait"
}

walk()
{
    local hook=$1 i id wait=$walk_first_wait
    for i in "${!walk_road[@]}"; do
        id=$(walk_arrive "$i" "$wait")
        wait=$walk_wait
        walk_moved=0
        "$hook" "$(walk_field "$i" 0)" "$(walk_field "$i" 1)" "$id"
        if [ "$walk_moved" = 1 ] || [ -z "$(walk_way "$i")" ]; then
            continue
        fi
        # A hook's turn off the road may have opened the window anew.
        id=$(xdo_window "$(window_title "$(walk_field "$i" 1)")")
        walk_on "$id" "$i"
    done
}

walk_pick()
{
    local id=$1 downs=$2 i
    if [ "$walk_by" = keys ]; then
        # Tab from the drive list into the file list selects the first file.
        xdo_keys Tab $(for ((i = 0; i < downs; i++)); do echo Down; done) Return
    else
        xdo_click "$id" "$(twips_to_px 3750)" "$(twips_to_px 705)"    # File1's first line
        xdotool click --repeat 2 --delay 80 1
    fi
    xdo_find "$walk_message" 30 >/dev/null || xdo_fail "no message on the file chosen"
}

walk_convert_by_keys()
{
    local walk_by=keys downs=$1 i
    shift
    for ((i = $(walk_row_of chooser); i < $(walk_row_of picker); i++)); do
        walk_on '' "$i"
    done
    walk_pick "$(xdo_window "$(window_title picker)")" "$downs"
    "$@"
    xdo_keys Return                              # OK: the picker stays
    walk_on '' "$(walk_row_of picker)"           # Zamknij
    xdo_window "$(window_title chooser)" >/dev/null
}
