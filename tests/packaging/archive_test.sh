#!/usr/bin/env bash
# What a user unpacks, read from the archive itself: one folder with the
# Polish guide and a short note, no developers' pages, and for every program
# and library a licence notice, so that nothing ships that may not be passed on.
#   tests/packaging/archive_test.sh ARCHIVE                  a .tar.gz or .zip
#   tests/packaging/archive_test.sh --pack CPACK BUILD_DIR   packs that build first
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$1" = --pack ]; then
    "$2" --config "$3/CPackConfig.cmake" -B "$work/pack" >/dev/null
    archive=$(find "$work/pack" -maxdepth 1 \( -name '*.tar.gz' -o -name '*.zip' \) | head -1)
else
    archive=$(realpath "$1")
fi
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mapfile -t tops < <(ls "$work/unpacked")
[ "${#tops[@]}" = 1 ] || fail "one folder at the top, not: ${tops[*]}"
app=$work/unpacked/${tops[0]}
version=$(basename "$archive" | sed -E 's/^wsadnik-([0-9.]+)-.*/\1/')
case $archive in *.zip) windows=1 ;; *) windows=0 ;; esac

# The guide, whole in one file; no page for developers.
[ -s "$app/Instrukcja.html" ] || fail "no Instrukcja.html"
if grep -qE 'src="[^d"][^"]*"' "$app/Instrukcja.html" 2>/dev/null; then
    fail "Instrukcja.html links a picture outside itself: $(grep -oE 'src="[^d"][^"]*"' "$app/Instrukcja.html" | head -1)"
fi
while read -r page; do
    fail "a developers' page in the archive: ${page#"$app"/}"
done < <(find "$app" -iname '*.md' -o -iname 'docs' -o -iname 'README*')

# The note and the index of licences open right in Notepad: UTF-8 with a
# byte order mark and CR LF on Windows, plain UTF-8 on Linux.
for text in CZYTAJ.txt LICENSES/Spis.txt; do
    file=$app/$text
    if [ ! -s "$file" ]; then fail "no $text"; continue; fi
    iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$text is not UTF-8"
    if [ "$windows" = 1 ]; then
        [ "$(head -c3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text has no byte order mark"
        if tr -d '\r' < "$file" | cmp -s - "$file" || grep -q $'[^\r]$' <(tail -c +4 "$file"); then
            fail "$text has lines not ended by CR LF"
        fi
    fi
done
grep -q "Wsadnik $version" "$app/CZYTAJ.txt" 2>/dev/null || fail "CZYTAJ.txt does not name version $version"

# Every program and library, with the licence files its index entry names.
index=$app/LICENSES/Spis.txt
declare -A named=()
entry=
while IFS= read -r line; do
    line=${line%$'\r'}
    line=${line#$'\xef\xbb\xbf'}
    if [[ $line =~ ^([^[:space:]].*\.(exe|dll|so[.0-9]*)|wsadnik|wsadnik-convert)$ ]]; then
        entry=$line
        named[$entry]=
    elif [[ -n $entry && $line =~ ^\ {4}[^:]+:\ (.+)$ ]]; then
        named[$entry]+="${BASH_REMATCH[1]}, "
    elif [[ -z $line ]]; then
        entry=
    fi
done < <(cat "$index" 2>/dev/null)

if [ "$windows" = 1 ]; then
    mapfile -t binaries < <(cd "$app" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) | sed 's|^\./||' | sort)
else
    mapfile -t binaries < <(cd "$app" && find . -type f \( -perm -u+x -o -name '*.so*' \) ! -name '*.sh' | sed 's|^\./||' | sort)
fi
[ "${#binaries[@]}" -gt 0 ] || fail "no program in the archive"
# The licence files the index names for a program or library, one a line.
licences_of() {
    local licence files
    IFS=',' read -ra files <<< "${named[$1]:-}"
    for licence in "${files[@]}"; do
        licence=${licence# }
        [ -z "$licence" ] || echo "$licence"
    done
}
for binary in "${binaries[@]}"; do
    if [ -z "${named[$binary]+set}" ] || [ -z "${named[$binary]}" ]; then
        fail "$binary ships without a licence notice in LICENSES/Spis.txt"
        continue
    fi
    while read -r licence; do
        [ -s "$app/LICENSES/$licence" ] || fail "$binary: LICENSES/$licence is missing or empty"
    done < <(licences_of "$binary")
done

# What the notices of each part must say: the system, a pattern of paths
# (every one a file the archive must hold), a phrase one of its files holds.
holds() {
    local licence
    while read -r licence; do
        grep -qF "$2" "$app/LICENSES/$licence" 2>/dev/null && return 0
    done < <(licences_of "$1")
    return 1
}
system=linux
[ "$windows" = 0 ] || system=windows
while IFS='|' read -r on pattern phrase; do
    [ "$on" = "$system" ] || continue
    matched=0
    for binary in "${binaries[@]}"; do
        # shellcheck disable=SC2053
        [[ $binary == $pattern ]] || continue
        matched=1
        holds "$binary" "$phrase" || fail "$binary: no licence file says \"$phrase\""
    done
    [ "$matched" = 1 ] || fail "no $pattern in the archive"
done <<'ROWS'
windows|wsadnik.exe|Copyright (c) 2026 The Wsadnik authors
windows|wsadnik-convert.exe|Permission is hereby granted, free of charge
windows|wsadnik.exe|GNU LESSER GENERAL PUBLIC LICENSE
windows|Qt6*.dll|GNU LESSER GENERAL PUBLIC LICENSE
windows|Qt6*.dll|Version 3, 29 June 2007
windows|platforms/qwindows.dll|GNU LESSER GENERAL PUBLIC LICENSE
windows|styles/qwindowsvistastyle.dll|GNU LESSER GENERAL PUBLIC LICENSE
windows|libstdc++-6.dll|GCC RUNTIME LIBRARY EXCEPTION
windows|libstdc++-6.dll|GNU GENERAL PUBLIC LICENSE
windows|libgcc_s_seh-1.dll|GCC RUNTIME LIBRARY EXCEPTION
windows|libwinpthread-1.dll|winpthreads
windows|wsadnik-convert.exe|mingw-w64
linux|wsadnik|Copyright (c) 2026 The Wsadnik authors
linux|wsadnik|GNU LESSER GENERAL PUBLIC LICENSE
linux|wsadnik-convert|Permission is hereby granted, free of charge
linux|wsadnik-convert|GCC RUNTIME LIBRARY EXCEPTION
ROWS

# Qt for Windows: where its source is and how it was built.
if [ "$windows" = 1 ]; then
    grep -q 'apt-get source qt6-base=' "$app/LICENSES/qt6-base-windows.txt" 2>/dev/null \
        || fail "LICENSES/qt6-base-windows.txt does not say where Qt's source is"
    [ -s "$app/LICENSES/qt6-base-windows-build.sh" ] || fail "no build script of Qt in LICENSES/"
fi

echo "$(basename "$archive"): ${#binaries[@]} programs and libraries"
if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "archive checked"
