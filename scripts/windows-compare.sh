#!/usr/bin/env bash
# The Windows converter (under wine) and the Linux converter must agree on
# every input: the same exit code and the same batch files, byte for byte.
# Inputs: the sample, a generated file of 10,000 records, every fuzz corpus
# file; each for every kind and for `all`.
#   Usage: scripts/windows-compare.sh [LINUX_CONVERT [WINDOWS_BUILD]]
#   defaults: build/dev/app/wsadnik-convert, build/windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(realpath "${1:-$root/build/dev/app/wsadnik-convert}")
winbuild=$(realpath "${2:-$root/build/windows}")
windows=$winbuild/app/wsadnik-convert.exe
winerun=$winbuild/wine-run.sh
[ -x "$linux" ] && [ -f "$windows" ] && [ -x "$winerun" ] || {
    echo "needs $linux, $windows and $winerun" >&2; exit 1; }

work=$(mktemp -d "$winbuild/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"

# A generated file: every kind's spellings, Windows-1250 letters (\243 is
# "Ł"), quoted items, CR LF.
awk 'BEGIN {
    split("CO co Co cO e E g G K k T t TV tv Tv tV W w I i", codes, " ");
    for (i = 1; i <= 10000; i++)
        printf "%s%d, %d.%02d,%d.%02d,\"%d.5\",%s\r\n", (i % 10 ? "" : "P\243-"), i,
               5000000 + i * 7, i % 100, 4000000 + i * 13, (i * 3) % 100, 100 + i % 50,
               codes[1 + i % 20];
}' > "$work/inputs/generated-10000.txt"
# Files of 4 MiB and more are converted in parts on several threads: one
# that converts so, and one whose last line gives the parts up.
for i in $(seq 12); do cat "$work/inputs/generated-10000.txt"; done > "$work/inputs/generated-large.txt"
{ cat "$work/inputs/generated-large.txt"; printf '1,2;3,4,5,W\r\n'; } > "$work/inputs/generated-large-fault.txt"
# UTF-8 without a mark, whose encoding only the whole file settles: letters
# from the start, and letters only at the end of a long ASCII file.
iconv -f CP1250 -t UTF-8 "$work/inputs/generated-large.txt" > "$work/inputs/generated-large-utf8.txt"
{ tr -d '\243' < "$work/inputs/generated-large.txt"; printf '\xc5\x81\xc3\xb3d\xc5\xba,1,2,3,W\r\n'; } \
    > "$work/inputs/generated-large-ascii-then-utf8.txt"
# Unicode point files: what the two code page converters must agree on.
unicode() { printf '%s' "$2" | iconv -f UTF-8 -t "$1"; }
{ printf '\xef\xbb\xbf'; printf '1,2,3,4,W\r\nŁąkę,żółć,Gęś,jaźń,w\r\n€„”,–—,±×,ß,W\r\n'; } \
    > "$work/inputs/unicode-utf8-polish.txt"
{ printf '\xff\xfe'; unicode UTF-16LE $'Łąkę,żółć,Gęś,jaźń,W\r\n1,2,3,4,K\r\n'; } \
    > "$work/inputs/unicode-utf16le-polish.txt"
{ printf '\xfe\xff'; unicode UTF-16BE $'Łąkę,żółć,Gęś,jaźń,W\r\n'; } \
    > "$work/inputs/unicode-utf16be-polish.txt"
{ printf '\xef\xbb\xbf'; printf 'Łódź,ф,3,4,W\r\n'; } > "$work/inputs/unicode-utf8-cyrillic.txt"
{ printf '\xef\xbb\xbf'; printf '1,2\xc5,3,4,W\r\n'; } > "$work/inputs/unicode-utf8-broken.txt"
{ printf '\xef\xbb\xbf'; printf '1,2,\xed\xa0\x80,4,W\r\n'; } > "$work/inputs/unicode-utf8-surrogate.txt"
{ printf '\xff\xfe'; unicode UTF-16LE $'1,2,3,4,W\r\n5,6,7,8,\U0001F600\r\n'; } \
    > "$work/inputs/unicode-utf16le-emoji.txt"
{ printf '\xff\xfe'; unicode UTF-16LE $'1,2,3,4,W\r\n'; printf '\x00\xd8,\x00'; } \
    > "$work/inputs/unicode-utf16le-lone-surrogate.txt"
{ printf '\xff\xfe'; unicode UTF-16LE $'1,2,3,4,W\r\n'; printf 'x'; } > "$work/inputs/unicode-utf16le-odd.txt"
# Invisible characters Windows-1250 cannot hold: refused, never dropped.
{ printf '\xef\xbb\xbf'; printf '1,2\u200b,3,4,W\r\n'; } > "$work/inputs/unicode-utf8-zero-width.txt"
{ printf '\xef\xbb\xbf'; printf '1,2,3\ufeff,4,W\r\n'; } > "$work/inputs/unicode-utf8-inner-bom.txt"
cp "$root/samples/punkty.txt" "$work/inputs/sample.txt"
for file in "$root"/fuzz/corpus/*; do
    cp "$file" "$work/inputs/corpus-$(basename "$file")"
done

# One wine server for all the runs instead of one per run.
. "$root/scripts/lib/wine.sh"
export WSADNIK_WINEPREFIX=${WSADNIK_WINEPREFIX:-$winbuild/wineprefix}
WINEPREFIX=$WSADNIK_WINEPREFIX "$wineserver" -p 60 2>/dev/null || true
# ... and it ends with them, its devices too.
trap 'wine_end "$WSADNIK_WINEPREFIX"; rm -rf "$work"' EXIT

winpath() { echo "Z:${1//\//\\}"; }

reset_side() {
    rm -rf "$work/$1"
    mkdir -p "$work/$1/wsad"
    # An earlier batch file, to show a refused run leaves it alone.
    printf 'earlier\r\n' > "$work/$1/wsad/woda.wsd"
}

run_windows() {
    "$winerun" "$windows" --app-folder "$(winpath "$work/windows")" --kind "$2" \
        --kerg K-12/04 --precinct 'Łaźniki' "$(winpath "$1")" \
        > "$work/windows.out" 2> "$work/windows.err"
}

kinds=(CO E G K T TV W I all)
failed=0
runs=0
for input in "$work"/inputs/*; do
    for kind in "${kinds[@]}"; do
        reset_side linux
        reset_side windows
        set +e
        "$linux" --app-folder "$work/linux" --kind "$kind" --kerg K-12/04 --precinct 'Łaźniki' \
            "$input" > "$work/linux.out" 2> "$work/linux.err"
        linux_code=$?
        run_windows "$input" "$kind"
        windows_code=$?
        # Our converter always says why it fails; a failure with no word at
        # all came from wine starting the process. It is shown, and the run
        # is made once more with wine's own errors on.
        if [ "$windows_code" != "$linux_code" ] && [ ! -s "$work/windows.out" ] \
            && [ ! -s "$work/windows.err" ]; then
            echo "wine: no output and exit code $windows_code: $(basename "$input") --kind $kind; again"
            reset_side windows
            WINEDEBUG=err+all run_windows "$input" "$kind"
            windows_code=$?
        fi
        set -e
        runs=$((runs + 1))
        what="$(basename "$input") --kind $kind"
        if [ "$linux_code" != "$windows_code" ]; then
            echo "DIFFERENT exit code: $what: Linux $linux_code, Windows $windows_code"
            cat "$work/linux.out" "$work/linux.err" "$work/windows.out" "$work/windows.err"
            failed=1
        fi
        if ! diff -r "$work/linux/wsad" "$work/windows/wsad" > "$work/diff" 2>&1; then
            echo "DIFFERENT batch files: $what"
            head -5 "$work/diff"
            failed=1
        fi
    done
done
echo "compared $runs runs on $(ls "$work/inputs" | wc -l) inputs"
if [ "$failed" -ne 0 ]; then
    echo "Windows and Linux converters disagree" >&2
    exit 1
fi
echo "Windows and Linux converters agree byte for byte"
