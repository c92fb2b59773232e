#!/bin/sh
# Runs the conversion fuzzer for SECONDS (default 60) on one core, starting
# from the seed corpus; new finds go to a scratch corpus, crashes to
# build/fuzz/artifacts/. Builds the harness first with the fuzz preset. One
# process, so one core.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j2
work=build/fuzz/corpus
mkdir -p "$work" build/fuzz/artifacts
exec build/fuzz/fuzz/convert_fuzzer -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ "$work" fuzz/corpus
