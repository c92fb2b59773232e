#!/usr/bin/env python3
"""A power cut at any moment of a run: every state it may leave the wsad
folder in, and each of them checked.

Each run of the converter is recorded with strace, and crashmodel.py works
out what the disk may hold at every point of it. In every state each batch
file is whole, its earlier or its new version; once "Dane zapisano w pliku "
is printed every file is the new one; and nothing is there but batch files
and the leftovers the next run removes. The same computation on recordings
edited to drop the temporary files' flush, or the folder's, must find
faults: a check that cannot fail is no check.

    tests/crashstates/crashstates.py [--keep] [converter]   default: build/dev/app/wsadnik-convert

Exit 0 all held, 1 a fault, 77 skipped (no strace, or tracing not allowed).
"""

from __future__ import annotations

import argparse
import copy
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crashmodel  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP = 77

# The eight batch files, by kind.
BATCH = {"CO": "co.wsd", "E": "energia.wsd", "G": "gaz.wsd", "K": "kanaliza.wsd",
         "T": "telefon.wsd", "TV": "tv.wsd", "W": "woda.wsd", "I": "inne.wsd"}
EIGHT = set(BATCH.values())
# What a run leaves beside a batch file for the next run to remove.
LEFTOVER = re.compile(r"\.(co|energia|gaz|kanaliza|telefon|tv|woda|inne)\.wsd\.wsadnik-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\.(tmp|bak)")
SAVED = "Dane zapisano w pliku "
END = b"#_KONIEC\r\n"


@dataclass
class Scenario:
    name: str
    kind: str
    earlier: bool       # earlier batch files in wsad/
    points: str         # "good" or "malformed"
    exit_code: int
    new: set            # the batch files the run replaces or makes
    leftovers: bool = False   # what a run cut short left beside them
    faults: tuple = ()        # strace's injections into the run
    new_like: str = ""        # a failing run's new files: those of this scenario's run


SCENARIOS = [
    Scenario("W", "W", True, "good", 0, {"woda.wsd"}),
    Scenario("all", "all", True, "good", 0, EIGHT),
    Scenario("first run", "all", False, "good", 0, EIGHT),
    Scenario("malformed", "all", True, "malformed", 2, set()),
    Scenario("leftovers", "W", True, "good", 0, {"woda.wsd"}, leftovers=True),
    # A disk without hard links (FAT), where the earlier files are kept as
    # copies, and the 5th rename failing: the four files replaced come back.
    Scenario("rollback", "all", True, "good", 1, set(),
             faults=("link:error=EPERM", "rename:error=EIO:when=5"), new_like="all"),
]

# Copies of a recording with one kind of flush taken out, and the fault each
# must show.
EDITS = [
    ("without the temporary files' flush", "empty",
     lambda call, wsad: call.annotated(0) is not None and call.annotated(0).endswith(".tmp")),
    ("without the folder's flush", "earlier after 'Dane zapisano'",
     lambda call, wsad: call.annotated(0) == wsad),
]


def write_points(folder: str) -> dict[str, str]:
    """2,500 records of each kind, so that each batch file takes several
    writes; the malformed file ends in a W record holding a semicolon."""
    kinds = list(BATCH)
    lines = [f"{i + 1},{5000 + i}.12,{6000 + i}.34,{100 + i % 50}.5,{kinds[i % 8]}\r\n" for i in range(20000)]
    good = "".join(lines).encode()
    paths = {"good": os.path.join(folder, "punkty.txt"), "malformed": os.path.join(folder, "zle.txt")}
    with open(paths["good"], "wb") as f:
        f.write(good)
    with open(paths["malformed"], "wb") as f:
        f.write(good + b"20001,7000.12,8000.34;1,100.5,W\r\n")
    return paths


def lay_out(app: str, earlier: bool, leftovers: bool = False):
    """The folder before a run: every earlier batch file but tv.wsd, woda.wsd
    private (0640) and, where this may be set, another user's; with
    leftovers, a half temporary file and an earlier file kept aside, as a
    run cut short leaves them."""
    wsad = os.path.join(app, "wsad")
    os.makedirs(wsad)
    if not earlier:
        return
    files = {name: b"#earlier " + name.encode() + b"\r\n" + END for name in EIGHT - {"tv.wsd"}}
    if leftovers:
        files[".woda.wsd.wsadnik-1f-0-5eed.tmp"] = b"#Punkty wodoci"
        files[".gaz.wsd.wsadnik-1f-1-5eed.bak"] = b"#earlier gaz.wsd\r\n" + END
    for name, data in files.items():
        path = os.path.join(wsad, name)
        with open(path, "wb") as f:
            f.write(data)
            os.fchmod(f.fileno(), 0o640 if name == "woda.wsd" else 0o644)
            if name == "woda.wsd" and os.geteuid() == 0:
                os.fchown(f.fileno(), 65534, 65534)
            # On the disk before the run, as the model takes them.
            f.flush()
            os.fsync(f.fileno())
    folder = os.open(wsad, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(folder)
    os.close(folder)


def folder_contents(wsad: str) -> dict:
    return {name: crashmodel.content_on_disk(os.path.join(wsad, name)) for name in sorted(os.listdir(wsad))}


def judge_of(before: dict, after: dict):
    def judge(name: str, content, told: bool):
        if name in EIGHT:
            earlier, new = before.get(name), after.get(name)
            if content == new:
                return None
            if content == earlier:
                if not told:
                    return None
                return "earlier after 'Dane zapisano'" if earlier else "missing after 'Dane zapisano'"
            if content is None:
                return "missing"
            if content[0] != "file":
                return "not a file"
            if content[1] == b"":
                return "empty"
            if new is not None and content[1] == new[1]:
                return "new bytes, other mode or owner"
            if new is not None and new[1].startswith(content[1]):
                return "part of the new file"
            return "neither earlier nor new"
        if content is None or LEFTOVER.fullmatch(name):
            return None
        return "a file the run never meant to leave"
    return judge


def strace_usable() -> str | None:
    if not shutil.which("strace"):
        return "strace is not installed (apt-get install strace)"
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True)
    if probe.returncode != 0:
        return "strace cannot trace here: " + probe.stderr.decode(errors="replace").strip()
    return None


def check_run(s: Scenario, rc: int, out: str, before: dict, after: dict) -> list[str]:
    """The run itself: its exit code, its message, its files."""
    faults = []
    if rc != s.exit_code:
        faults.append(f"exit {rc}, expected {s.exit_code}")
    if (SAVED in out) != (s.exit_code == 0):
        faults.append(f"output: {out.strip()[:200]!r}")
    changed = {n for n in EIGHT if before.get(n) != after.get(n)}
    if changed != s.new:
        faults.append(f"changed {sorted(changed)}, expected {sorted(s.new)}")
    for name in s.new:
        if after.get(name) is None or not after[name][1].endswith(END):
            faults.append(f"{name} does not end in #_KONIEC")
    stray = set(after) - EIGHT
    if stray:
        faults.append(f"left in wsad/: {sorted(stray)}")
    return faults


def states_of(base: crashmodel.Replay, calls, wsad: str, before: dict, after: dict,
              new: dict | None = None) -> crashmodel.Outcome:
    """The crash states of a recorded run; after: what the run left, new:
    the new files a state may hold (by default what the run left)."""
    replay = copy.deepcopy(base).run(calls)
    modelled = {k[1]: replay.content(n) for k, n in replay.entries.items() if k[0] == wsad}
    if modelled != after:
        differ = sorted(n for n in set(modelled) | set(after) if modelled.get(n) != after.get(n))
        raise crashmodel.Unmodeled(f"the replay does not end as the run did: {differ}")
    return crashmodel.CrashStates(replay, wsad, judge_of(before, after if new is None else new)).run(len(calls))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("converter", nargs="?", default=os.path.join(ROOT, "build/dev/app/wsadnik-convert"))
    parser.add_argument("--keep", action="store_true", help="keep the recordings and folders")
    args = parser.parse_args()
    why = strace_usable()
    if why:
        print(f"skipped: {why}")
        return SKIP
    converter = os.path.realpath(args.converter)
    if not os.access(converter, os.X_OK):
        print(f"no converter at {converter}")
        return 1
    started = time.monotonic()
    os.umask(0o022)
    work = os.path.realpath(tempfile.mkdtemp(prefix="wsadnik-crash."))
    precinct = subprocess.run([converter, "--list-precincts"], capture_output=True, check=True,
                              text=True).stdout.splitlines()[0]
    points = write_points(work)
    failures = 0
    print("== crash states: data on the disk once its file is flushed, a folder's entries once the folder is")
    recorded = {}
    try:
        for s in SCENARIOS:
            start = time.monotonic()
            scenario_dir = os.path.join(work, s.name.replace(" ", "-"))
            app = os.path.join(scenario_dir, "app")
            lay_out(app, s.earlier, s.leftovers)
            wsad = os.path.join(app, "wsad")
            before = folder_contents(wsad)
            base = crashmodel.Replay(scenario_dir)
            trace = os.path.join(work, s.name.replace(" ", "-") + ".trace")
            injected = [arg for fault in s.faults for arg in ("-e", "inject=" + fault)]
            run = subprocess.run(["strace", "-f", "-y", "-xx", "-s", "4194304", "-qq", "-o", trace, *injected,
                                  converter, "--app-folder", app, "--kind", s.kind, "--kerg", "K-12/04",
                                  "--precinct", precinct, points[s.points]],
                                 capture_output=True, text=True, cwd=work)
            after = folder_contents(wsad)
            faults = check_run(s, run.returncode, run.stdout + run.stderr, before, after)
            with open(trace) as f:
                calls = crashmodel.read_calls(f.read())
            new = recorded[s.new_like][4] if s.new_like else after
            try:
                outcome = states_of(base, calls, wsad, before, after, new)
            except crashmodel.Unmodeled as e:
                faults.append(f"the model cannot follow the run: {e}")
                outcome = None
            took = time.monotonic() - start
            if outcome:
                print(f"{s.name:10} {outcome.cut_points:5} cut points  {outcome.states:7} crash states "
                      f"({outcome.states_told_saved} after 'Dane zapisano')  {outcome.bad_states} bad  {took:.1f} s")
                faults += [f"{f.name}: {f.problem} (from {f.where})" for f in outcome.findings]
            for fault in faults[:20]:
                print(f"  FAIL {s.name}: {fault}")
            failures += bool(faults)
            recorded[s.name] = (base, calls, wsad, before, after)

        print("== the check checks itself: the recordings of W and all, edited")
        for name in ("W", "all"):
            base, calls, wsad, before, after = recorded[name]
            for label, expected, drop in EDITS:
                start = time.monotonic()
                kept = [c for c in calls if not (c.name in ("fsync", "fdatasync") and drop(c, wsad))]
                try:
                    outcome = states_of(base, kept, wsad, before, after)
                except crashmodel.Unmodeled as e:
                    print(f"  FAIL the {name} recording {label}: {e}")
                    failures += 1
                    continue
                problems = sorted({f"{f.name}: {f.problem}" for f in outcome.findings})
                took = time.monotonic() - start
                caught = len(kept) < len(calls) and outcome.bad_states > 0 \
                    and any(f.problem == expected for f in outcome.findings)
                print(f"{name:4} {label:36} {len(calls) - len(kept)} calls out: {outcome.bad_states:6} bad of "
                      f"{outcome.states} states  {took:.1f} s")
                for p in problems[:4]:
                    print(f"       {p}")
                if not caught:
                    print(f"  FAIL the {name} recording {label} shows no '{expected}'")
                    failures += 1
    finally:
        if args.keep or failures:
            print(f"(recordings and folders kept in {work})")
        else:
            shutil.rmtree(work)
    tests = len(SCENARIOS) + 2 * len(EDITS)
    print(f"== crash states: {time.monotonic() - started:.1f} s")
    print(f"crash states: {tests - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
