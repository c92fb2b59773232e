#!/usr/bin/env bash
# Anyone who builds a commit gets the archive users download, to the byte.
# The preset's archive is built in its own folder and once more in a folder
# of another path, minutes later, and packed from each; the first is packed
# once more at the end. All three must be the same bytes, with the commit's
# time, owner root and no path of this machine in any entry. SHA256SUMS
# beside each archive must pass `sha256sum -c`; with both builds at hand,
# one folder holds both archives and one SHA256SUMS that lists both.
#   tests/packaging/reproducible_test.sh release    the Linux tar.gz
#   tests/packaging/reproducible_test.sh windows    the ZIP (after scripts/windows-build.sh)
# Prints what it cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
preset=${1:?release or windows}
version=$(sed -n 's/^project(Wsadnik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
declare -A archive_of=([release]=wsadnik-$version-Linux.tar.gz [windows]=wsadnik-$version-win64.zip)
name=${archive_of[$preset]}
start=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { echo "== reproducible $preset: $1 ($(( $(date +%s) - start )) s)"; }
python=$(command -v python3)
archives=tests/packaging/archives.py
# What goes into the archive; the tests need not be built.
targets=(wsadnik wsadnik-convert guide)

pack() {
    cpack --config "$1/CPackConfig.cmake" -B "$2" >/dev/null
}

# SHA256SUMS beside the archives lists exactly them, and sha256sum accepts it.
sums_hold() {
    local folder=$1; shift
    local listed expected
    listed=$(awk '{ print $2 }' "$folder/SHA256SUMS" 2>/dev/null | tr '\n' ' ')
    expected=$(printf '%s ' "$@")
    if [ "$listed" != "$expected" ]; then
        echo "SHA256SUMS lists \"$listed\", not \"$expected\""
        return 1
    fi
    (cd "$folder" && sha256sum -c --strict SHA256SUMS)
}

step "the build in build/$preset"
cmake --preset "$preset" >/dev/null
nice cmake --build "build/$preset" -j2 --target "${targets[@]}" >/dev/null
pack "build/$preset" "$work/first"

step "a second build in another folder"
second_build=$work/another-build-folder/$preset
cmake --preset "$preset" -B "$second_build" >/dev/null
nice cmake --build "$second_build" -j2 --target "${targets[@]}" >/dev/null
pack "$second_build" "$work/second"
pack "build/$preset" "$work/again"

step "compare"
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
failed=0
sums_hold "$work/first" "$name" || failed=1
first=$work/first/$name
"$python" "$archives" check "$first" "$epoch" "$root" "$second_build" || failed=1
"$python" "$archives" compare "$first" "$work/second/$name" || failed=1
"$python" "$archives" compare "$first" "$work/again/$name" || failed=1
# The check tells: CPack's own archive of the same build, not packed anew, fails it.
cpack --config "build/$preset/CPackConfig.cmake" -B "$work/cpack" -D CPACK_POST_BUILD_SCRIPTS= >/dev/null
if "$python" "$archives" check "$work/cpack/$name" "$epoch" "$root" >/dev/null; then
    echo "FAIL: CPack's own archive passes the check"
    failed=1
fi

# With the other system's build at hand, the release: both archives in one
# folder and one SHA256SUMS of both.
for other in release windows; do
    if [ "$other" != "$preset" ] && [ -f "build/$other/CPackConfig.cmake" ]; then
        step "both archives in one folder"
        pack "build/$preset" "$work/both"
        pack "build/$other" "$work/both"
        sums_hold "$work/both" "${archive_of[release]}" "${archive_of[windows]}" || failed=1
    fi
done
elapsed=$(( $(date +%s) - start ))
if [ "$failed" = 1 ]; then
    echo "== reproducible $preset: FAILED ($elapsed s)"
    exit 1
fi
echo "== reproducible $preset: $name the same from both builds ($elapsed s)"
