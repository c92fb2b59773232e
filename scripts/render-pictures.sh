#!/usr/bin/env bash
# Renders the PNGs and the .ico in resources/ from our SVGs. Builds without
# Qt SVG (Windows) draw the map and the icon from these, and the Windows
# executables carry the .ico. Run after changing an SVG, and commit the result.
# Needs: apt-get install librsvg2-bin icoutils
set -euo pipefail
cd "$(dirname "$0")/../resources"
mkdir -p png
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" wsadnik.svg -o "png/wsadnik-$size.png"
done
# Twice its drawn size, so the map stays sharp on a 200 % screen.
rsvg-convert -w 1440 -h 720 worldmap.svg -o png/worldmap.png
icotool -c -o wsadnik.ico $(printf 'png/wsadnik-%s.png ' 16 24 32 48 64 128) -r png/wsadnik-256.png
ls -l png wsadnik.ico
