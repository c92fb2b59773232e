#!/usr/bin/env bash
# Builds LazyFS, the FUSE layer that keeps written data until a file is
# flushed and drops it on command, for the power-cut test
# (tests/crashstates/fusecut.py). Its sources come from
# lazyfs/lazyfs-*.tar.gz in ../shared/toolchains/ or beside the clone, with
# the patch there that builds it against Debian's spdlog and toml11.
#
#   scripts/lazyfs.sh     prints the built program's path
#
# Exits 3, saying why, where there are no sources; the build is kept in
# build/lazyfs and made again only when the sources change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

archive=""
for dir in "${WSADNIK_LAZYFS_DIR:-}" "$root/../shared/toolchains/lazyfs" "$root/../lazyfs"; do
    [ -n "$dir" ] || continue
    found=$(ls "$dir"/lazyfs-*.tar.gz 2>/dev/null | head -n 1 || true)
    if [ -n "$found" ] && [ -f "$dir/debian-packages.patch" ]; then
        archive=$found
        break
    fi
done
if [ -z "$archive" ]; then
    echo "no LazyFS sources (lazyfs/lazyfs-*.tar.gz and debian-packages.patch in ../shared/toolchains/ or beside the clone)" >&2
    exit 3
fi
patch_file=$(dirname "$archive")/debian-packages.patch

"$root/scripts/setup.sh" fuse3 libfuse3-dev libspdlog-dev libtoml11-dev patch >&2

out="$root/build/lazyfs"
program="$out/src/lazyfs/build/lazyfs"
stamp=$(cat "$archive" "$patch_file" | md5sum | cut -d' ' -f1)
if [ -x "$program" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
    echo "$program"
    exit 0
fi

rm -rf "$out"
mkdir -p "$out/src"
tar xzf "$archive" -C "$out/src"
(cd "$out/src" && patch -p1 --quiet <"$patch_file")
# Its own build scripts, quietly: only a failure shows their output.
log="$out/build.log"
if ! { (cd "$out/src/libs/libpcache" && ./build.sh) && (cd "$out/src/lazyfs" && ./build.sh); } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "LazyFS did not build (log: $log)" >&2
    exit 1
fi
echo "$stamp" >"$out/stamp"
echo "$program"
