#!/bin/sh
# Starts Wsadnik from the folder this script lies in, wherever the archive was
# unpacked. With --menu it adds Wsadnik, with its icon, to this user's
# application menu, pointing at this folder.
set -eu
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)

if [ "${1:-}" = "--menu" ]; then
    menu=${XDG_DATA_HOME:-$HOME/.local/share}/applications
    mkdir -p "$menu"
    # Exec quotes with double quotes, escaping \ " ` $ inside; every value
    # then doubles its backslashes, and Exec its percent signs.
    WSADNIK_EXEC=$(printf '%s' "$here/wsadnik" \
        | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
    WSADNIK_ICON=$(printf '%s' "$here/wsadnik.svg" | sed 's/\\/\\\\/g')
    export WSADNIK_EXEC WSADNIK_ICON
    awk '/^#/ { next }
         /^Exec=/ { print "Exec=\"" ENVIRON["WSADNIK_EXEC"] "\""; next }
         /^Icon=/ { print "Icon=" ENVIRON["WSADNIK_ICON"]; next }
         { print }' "$here/wsadnik.desktop" > "$menu/wsadnik.desktop"
    echo "$menu/wsadnik.desktop"
    exit 0
fi
exec "$here/wsadnik" "$@"
