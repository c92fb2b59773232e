#!/usr/bin/env bash
# Installs what is missing, builds the release and starts Wsadnik.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
app=build/release/app

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app/wsadnik"
fi

cat <<TEXT
Brak ekranu (ani DISPLAY, ani WAYLAND_DISPLAY): okna programu nie ma gdzie pokazać.
No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.

  * Na pulpicie / on a desktop:              $app/wsadnik
  * Przez SSH z X / over SSH with X:          ssh -X ..., then $app/wsadnik
  * Wirtualny ekran / virtual screen:         xvfb-run $app/wsadnik   (package xvfb)

The same conversion from a terminal, here on the sample point file:
TEXT
precinct=$("$app/wsadnik-convert" --list-precincts | head -n 1)
"$app/wsadnik-convert" --kind all --kerg "KERG-1/2026" --precinct "$precinct" "$app/load/punkty.txt"
