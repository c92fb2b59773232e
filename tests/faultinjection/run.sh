#!/usr/bin/env bash
# Fails each system call the converter makes, one occurrence at a time, with
# strace's fault injection, and checks what the user is left with:
#   - no hang (a time limit) and no death by a signal;
#   - exit 0 only with every batch file of the run whole and new, and every
#     other file as it was;
#   - otherwise every batch file as it was (bytes, mode, owner, or still
#     missing) and one of the run's messages;
#   - after the next run without faults, nothing in wsad/ but batch files.
# Four runs are varied: one kind and all kinds, on 200 records and on 5.7 MB,
# which is read in parts on threads. Every occurrence of every call is failed
# on the small input; on the large one, the first, the last and some between.
#
#   tests/faultinjection/run.sh [converter]     default: build/dev/app/wsadnik-convert
#
# WSADNIK_FAULT_JOBS sets how many runs go at once (default: the cores).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
converter=$(realpath "${1:-$root/build/dev/app/wsadnik-convert}")
"$root/scripts/setup.sh" strace >/dev/null || exit 1
[ -x "$converter" ] || { echo "no converter at $converter" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wsadnik-faults.XXXXXX")
trap 'rm -rf "$work"' EXIT
start=$(date +%s)
jobs=${WSADNIK_FAULT_JOBS:-$(nproc)}
precinct=$("$converter" --list-precincts | head -n 1)
names=(co.wsd energia.wsd gaz.wsd kanaliza.wsd telefon.wsd tv.wsd woda.wsd inne.wsd)
messages='^(Nie można otworzyć pliku|Błąd odczytu pliku|Nie można utworzyć pliku|Błąd zapisu pliku) '

# The inputs: every kind in turn, so each batch file gets records.
awk 'BEGIN { split("CO E G K T TV W I", k, " ");
             for (i = 0; i < 200; i++) printf "%d,%d.12,%d.34,%d.5,%s\r\n", i + 1, 5000 + i, 6000 + i, 100 + i % 50, k[i % 8 + 1] }' \
    >"$work/small.txt"
awk 'BEGIN { split("CO E G K T TV W I", k, " ");
             for (i = 0; n < 5700000; i++) { line = sprintf("%d,%d.12,%d.34,%d.50,%s\r\n", i + 1, 5500000 + i % 100000, 4500000 + i % 77777, 100 + i % 50, k[i % 8 + 1]);
                                                printf "%s", line; n += length(line) } }' \
    >"$work/large.txt"

# The folder before each run: earlier batch files of their own content, one
# missing (tv.wsd), one private (woda.wsd 0640) and, when this may be set,
# owned by another user, so that mode and owner are carried over.
mkdir -p "$work/before/wsad"
for name in "${names[@]}"; do
    [ "$name" = tv.wsd ] || printf '#earlier %s\r\n#_KONIEC\r\n' "$name" >"$work/before/wsad/$name"
done
chmod 0644 "$work"/before/wsad/*
chmod 0640 "$work/before/wsad/woda.wsd"
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$work/before/wsad/woda.wsd"

convert() {  # convert APP KIND INPUT
    "$converter" --app-folder "$1" --kind "$2" --kerg K-12/04 --precinct "$precinct" "$3"
}

state() {  # state FOLDER: each batch file's bytes, mode and owner; absent ones are not listed
    (cd "$1/wsad" && stat -c '%n %a %u:%g' -- "${names[@]}" 2>/dev/null; md5sum -- "${names[@]}" 2>/dev/null)
}

# What a clean run of each scenario leaves, and which calls it makes: the
# most a single thread makes of each (strace counts per thread).
scenarios=("small W" "small all" "large W" "large all")
for scenario in "${scenarios[@]}"; do
    read -r size kind <<<"$scenario"
    id="$size-$kind"
    cp -a "$work/before" "$work/clean-$id"
    if ! convert "$work/clean-$id" "$kind" "$work/$size.txt" >/dev/null; then
        echo "a clean run of $scenario fails" >&2
        exit 1
    fi
    state "$work/clean-$id" >"$work/after-$id"
    rm -rf "$work/clean-$id"
    cp -a "$work/before" "$work/clean-$id"
    strace -f -qq -o "$work/trace-$id" "$converter" --app-folder "$work/clean-$id" --kind "$kind" \
        --kerg K-12/04 --precinct "$precinct" "$work/$size.txt" >/dev/null
    rm -rf "$work/clean-$id"
done
state "$work/before" >"$work/before-state"
printf '%s\n' "${names[@]}" >"$work/names"

# Calls left out: the program's own start (execve) and end (exit_group), the
# return from a signal handler, the futex under the C library's locks, which
# no disk or kernel fault makes fail, and brk, which the kernel answers with
# the old break, never an error.
skip='^(execve|exit_group|exit|rt_sigreturn|futex|brk)$'
plan="$work/plan"
: >"$plan"
for scenario in "${scenarios[@]}"; do
    read -r size kind <<<"$scenario"
    id="$size-$kind"
    # The one kind on the small input: every occurrence. Elsewhere the same
    # steps repeat for each file and each block: the first, the last and
    # some between.
    most=1000000
    [ "$id" = small-all ] && most=8
    [ "$size" = large ] && most=3
    # Per call: the range of occurrences to fail. strace counts per thread;
    # on the main thread, calls before main() (the loader's) are failed only
    # on the small input of one kind.
    from_start=0
    [ "$id" = small-W ] && from_start=1
    awk -v all="$from_start" '
        NR == 1 { main = $1 }
        /^[0-9]+ +rt_sigaction\(SIGPIPE/ { started = 1 }
        match($0, /^[0-9]+ +[a-z0-9_]+\(/) {
            split(substr($0, 1, RLENGTH - 1), f, " ")
            pid = f[1]; call = f[2]
            n = ++seen[pid, call]
            if (n > most[call]) most[call] = n
            if (pid == main && !started) before[call] = n
            if (pid != main) threads[call] = 1
        }
        END { for (c in most) print c, (all || threads[c] ? 1 : before[c] + 1), most[c] }' \
        "$work/trace-$id" \
        | sort | while read -r call first count; do
            [ "$first" -le "$count" ] || continue
            [[ $call =~ $skip ]] && continue
            # Where a run once waited on itself, and what saves and keeps:
            # every occurrence on the small input.
            whole=$most
            [[ $size = small && $call =~ ^(newfstatat|flock|fsync|fchmod|fchown|rename|link|unlink)$ ]] \
                && whole=1000000
            span=$((count - first + 1))
            if [ "$span" -le "$whole" ]; then
                seq "$first" "$count"
            else
                edge=$(( (most - 1) / 3 + 1 ))
                { seq "$first" $((first + edge - 1)); seq $((count - edge + 1)) "$count"
                  for ((i = 1; i <= most - 2 * edge; i++)); do
                      echo $((first + span * i / (most - 2 * edge + 1)))
                  done; } | sort -nu
            fi | while read -r n; do echo "$size $kind $call $n"; done
        done >>"$plan"
done

# One injected run and the next clean one; prints one line: ok or FAIL, why.
one() {
    local size=$1 kind=$2 call=$3 n=$4
    local id="$size-$kind" dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    cp -a "$work/before/." "$dir/"
    timeout -k 5 30 strace -f --seccomp-bpf -qq -o "$dir/trace" -e trace="$call,rt_sigaction" \
        -e inject="$call:error=EIO:when=$n" "$converter" --app-folder "$dir" --kind "$kind" \
        --kerg K-12/04 --precinct "$precinct" "$work/$size.txt" >"$dir/out" 2>"$dir/err"
    local rc=$? verdict=ok why="" effect=no hit started
    hit=$(grep -n -m 1 INJECTED "$dir/trace" | cut -d: -f1)
    started=$(grep -n -m 1 'rt_sigaction(SIGPIPE' "$dir/trace" | cut -d: -f1)
    [ -n "$hit" ] && effect=yes
    state "$dir" >"$dir/state"
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        verdict=FAIL why="hangs"
    elif [ $rc -eq 0 ]; then
        why="saved"
        cmp -s "$dir/state" "$work/after-$id" || { verdict=FAIL why="exit 0 without the new files"; }
    elif [ -n "$hit" ] && { [ -z "$started" ] || [ "$hit" -lt "$started" ]; }; then
        # The loader or the C library's start failed before main(): nothing
        # of the program ran.
        why="failed before main"
        cmp -s "$dir/state" "$work/before-state" || { verdict=FAIL why="before main, files changed"; }
    elif [ $rc -gt 128 ]; then
        verdict=FAIL why="killed by signal $((rc - 128))"
    elif [ $rc -eq 1 ] && grep -q 'nie można wypisać wyniku' "$dir/err"; then
        # Saved, and then its own report could not be printed.
        why="saved, report failed"
        cmp -s "$dir/state" "$work/after-$id" || { verdict=FAIL why="report failed, files not the new ones"; }
    elif ! cmp -s "$dir/state" "$work/before-state"; then
        verdict=FAIL why="exit $rc with batch files changed"
    elif grep -qE "$messages" "$dir/out" "$dir/err"; then
        why=$(grep -hoE "$messages" "$dir/out" "$dir/err" | head -n 1)
    elif grep -q '^[0-9]* *write(2, .*INJECTED' "$dir/trace"; then
        # A thread's first write failed and so did the message's (strace
        # counts per thread): told as well as it could be.
        why="message could not be printed"
    else
        verdict=FAIL why="exit $rc without a message: $(head -c 120 "$dir/err")"
    fi
    if [ "$verdict" = ok ] && [ "$effect" = yes ]; then
        if ! convert "$dir" "$kind" "$work/small.txt" >/dev/null 2>&1; then
            verdict=FAIL why="the next clean run fails"
        elif [ -n "$(ls -A "$dir/wsad" | grep -vxF -f "$work/names")" ]; then
            verdict=FAIL why="left in wsad/: $(ls -A "$dir/wsad" | tr '\n' ' ')"
        fi
    fi
    echo "$verdict|$size $kind|$call|$n|$effect|$rc|$why"
    [ "$verdict" = ok ] && rm -rf "$dir"
}
export -f one state convert
export work converter precinct messages
export names_list="${names[*]}"

total=$(wc -l <"$plan")
echo "== fault injection: $total runs planned, $jobs at a time"
results="$work/results"
# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 bash -c 'names=($names_list); one "$@"' _ <"$plan" >"$results" 2>/dev/null

# The faults once found, each with the exact message.
targeted() {  # targeted KIND CALL ERROR WHEN EXIT MESSAGE-FILE
    local dir rc
    dir=$(mktemp -d "$work/run.XXXXXX")
    cp -a "$work/before/." "$dir/"
    timeout -k 5 30 strace -f -qq -o /dev/null -e trace="$2" -e inject="$2:error=$3:when=$4" \
        "$converter" --app-folder "$dir" --kind "$1" --kerg K-12/04 --precinct "$precinct" \
        "$work/small.txt" >"$dir/out" 2>"$dir/err"
    rc=$?
    state "$dir" >"$dir/state"
    local expected="$work/before-state"
    [ "$5" -eq 0 ] && expected="$work/after-small-$1"
    [ "$2" = fchown ] && [ "$5" -eq 0 ] && expected=/dev/null  # this run's own owner
    if [ $rc -ne "$5" ] || { [ "$expected" != /dev/null ] && ! cmp -s "$dir/state" "$expected"; } \
        || { [ -n "$6" ] && [ "$(cat "$dir/err")" != "$6 $dir/wsad/${7}" ]; }; then
        echo "FAIL|targeted $1 $2 $3 when=$4|rc $rc: $(head -c 200 "$dir/err")"
    else
        echo "ok|targeted $1 $2 $3 when=$4"
    fi
}
fsyncs=$(grep -c ' fsync(' "$work/trace-small-all")
{
    targeted all fsync EIO "$fsyncs" 1 "Błąd zapisu pliku" co.wsd
    targeted W fsync EIO 2 1 "Błąd zapisu pliku" woda.wsd
    targeted all fsync EINVAL "$fsyncs" 0 ""
    targeted all fsync EOPNOTSUPP "$fsyncs" 0 ""
    targeted W fchmod EIO 1 1 "Nie można utworzyć pliku" woda.wsd
    if [ "$(id -u)" -eq 0 ]; then
        targeted W fchown EIO 1 1 "Nie można utworzyć pliku" woda.wsd
        targeted W fchown EPERM 1+ 0 ""
    fi
} >>"$results"
total=$((total + $(grep -c '|targeted' "$results")))

effective=$(awk -F'|' '$5 == "yes"' "$results" | wc -l)
calls=$(awk -F'|' '$5 == "yes" { print $3 }' "$results" | sort -u | tr '\n' ' ')
echo "== $effective of $total runs took the fault; calls failed: $calls"
awk -F'|' '$5 == "yes" { print $7 }' "$results" | sed 's/ \/.*//' | sort | uniq -c | sort -rn
failures=$(grep -c '^FAIL' "$results")
if [ "$failures" -gt 0 ]; then
    echo "== $failures runs went wrong:"
    grep '^FAIL' "$results" | head -n 40
    trap - EXIT
    echo "(runs kept in $work)"
    exit 1
fi
echo "== fault injection: all passed in $(( $(date +%s) - start )) s"
