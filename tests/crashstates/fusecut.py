#!/usr/bin/env python3
"""A real power cut: the converter runs on LazyFS, a FUSE layer that keeps
written data until the file is flushed, is stopped (SIGKILL) before each
system call that touches the wsad folder and at its end, the layer drops
what was not flushed, and the folder is checked as crashstates.py checks
each state: every batch file whole, earlier or new; all new once "Dane
zapisano w pliku " was printed; nothing but batch files and leftovers. A run
whose flushes are all skipped (strace makes fsync return 0 undone) must fail
the same check.

LazyFS passes the creation, renaming and removal of entries straight on, so
this cut proves the data side; the order of entries rests on the model.

    tests/crashstates/fusecut.py [--lazyfs PROGRAM] [converter]   default: build/dev/app/wsadnik-convert

Needs root and /dev/fuse; LazyFS is built by scripts/lazyfs.sh. Exit 0 all
held, 1 a fault, 77 skipped (saying why).
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crashmodel  # noqa: E402
from crashstates import (EIGHT, ROOT, SAVED, SCENARIOS, SKIP, check_run, folder_contents, judge_of,  # noqa: E402
                         lay_out, write_points)


def why_not() -> str | None:
    if os.geteuid() != 0:
        return "the FUSE cut needs root"
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as e:
        return f"no usable /dev/fuse ({e.strerror})"
    if not shutil.which("strace"):
        return "strace is not installed (apt-get install strace)"
    return None


class LazyFS:
    """One mount, its backing folder and its command pipe."""

    def __init__(self, program: str, work: str):
        self.mount = os.path.join(work, "mnt")
        self.backing = os.path.join(work, "backing")
        self.faults = os.path.join(work, "faults.fifo")
        self.done = os.path.join(work, "done.fifo")
        os.makedirs(self.mount)
        os.makedirs(self.backing)
        config = os.path.join(work, "lazyfs.toml")
        with open(config, "w") as f:
            f.write(f'[faults]\nfifo_path="{self.faults}"\nfifo_path_completed="{self.done}"\n'
                    '[cache]\napply_eviction=false\n[cache.simple]\ncustom_size="64mb"\nblocks_per_page=1\n'
                    f'[filesystem]\nlog_all_operations=false\nlogfile="{work}/lazyfs.log"\n')
        self.log = open(os.path.join(work, "lazyfs.out"), "wb")
        self.process = subprocess.Popen(
            [program, self.mount, "--config-path", config, "-o", "allow_other", "-o", "modules=subdir",
             "-o", f"subdir={self.backing}", "-f"], stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.ismount(self.mount):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                with open(os.path.join(work, "lazyfs.out"), errors="replace") as f:
                    said = f.read().strip().splitlines()[-1:]
                raise RuntimeError(f"LazyFS did not mount: {' '.join(said)}")
            time.sleep(0.05)

    def drop_unflushed(self):
        """The power cut: what no flush took is gone."""
        done = os.open(self.done, os.O_RDONLY | os.O_NONBLOCK)
        try:
            deadline = time.monotonic() + 20
            while True:
                try:
                    fd = os.open(self.faults, os.O_WRONLY | os.O_NONBLOCK)
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.01)
            os.write(fd, b"lazyfs::clear-cache\n")
            os.close(fd)
            answer = b""
            while b"finished::clear-cache" not in answer:
                if time.monotonic() > deadline:
                    raise RuntimeError("LazyFS did not clear its cache")
                try:
                    chunk = os.read(done, 256)
                except BlockingIOError:  # its writer there, the answer not yet
                    chunk = b""
                answer += chunk
                if not chunk:
                    time.sleep(0.005)
        finally:
            os.close(done)

    def close(self):
        subprocess.run(["fusermount3", "-u", self.mount], capture_output=True)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("converter", nargs="?", default=os.path.join(ROOT, "build/dev/app/wsadnik-convert"))
    parser.add_argument("--lazyfs", help="the LazyFS program (default: built by scripts/lazyfs.sh)")
    args = parser.parse_args()
    why = why_not()
    if why:
        print(f"skipped: {why}")
        return SKIP
    program = args.lazyfs
    if not program:
        built = subprocess.run([os.path.join(ROOT, "scripts/lazyfs.sh")], stdout=subprocess.PIPE, text=True)
        if built.returncode == 3:
            print("skipped: no LazyFS sources")
            return SKIP
        if built.returncode != 0:
            return 1
        program = built.stdout.strip().splitlines()[-1]
    converter = os.path.realpath(args.converter)
    os.umask(0o022)
    work = os.path.realpath(tempfile.mkdtemp(prefix="wsadnik-fusecut."))
    points = write_points(work)
    precinct = subprocess.run([converter, "--list-precincts"], capture_output=True, check=True,
                              text=True).stdout.splitlines()[0]
    started = time.monotonic()
    failures = 0
    try:
        fs = LazyFS(program, work)
    except RuntimeError as e:  # the machine does not let it mount
        shutil.rmtree(work, ignore_errors=True)
        print(f"skipped: {e}")
        return SKIP
    print(f"== power cuts on LazyFS: the converter stopped before each call that touches wsad/, "
          f"unflushed data dropped")

    def convert(app: str, kind: str, points_file: str, strace: list[str]):
        return subprocess.run(strace + [converter, "--app-folder", app, "--kind", kind, "--kerg", "K-12/04",
                                        "--precinct", precinct, points_file],
                              capture_output=True, text=True, cwd=work)

    def judged(app: str, judge, out: str) -> list[str]:
        fs.drop_unflushed()
        told = SAVED in out
        there = folder_contents(os.path.join(app, "wsad"))
        found = []
        for name in sorted(EIGHT | set(there)):
            problem = judge(name, there.get(name), told)
            if problem:
                found.append(f"{name}: {problem}")
        return found

    try:
        for s in SCENARIOS:
            if s.faults:  # one injection per call: the cut's SIGKILL would take the fault's place
                continue
            start = time.monotonic()
            place = os.path.join(fs.mount, s.name.replace(" ", "-"))

            # Files are made and removed through the mount: LazyFS knows a
            # file by the backing folder's inode number, which a removal
            # behind its back would hand to the next file with the old one's cache.
            def fresh(label: str) -> str:
                app = os.path.join(place, label)
                lay_out(app, s.earlier, s.leftovers)
                return app

            # The run recorded once, whole: its calls, and the files it leaves.
            app = fresh("recorded")
            before = folder_contents(os.path.join(app, "wsad"))
            trace = os.path.join(work, "trace")
            run = convert(app, s.kind, points[s.points], ["strace", "-f", "-y", "-xx", "-qq", "-o", trace])
            fs.drop_unflushed()
            after = folder_contents(os.path.join(app, "wsad"))
            judge = judge_of(before, after)
            with open(trace) as f:
                calls = crashmodel.read_calls(f.read())
            wsad = os.path.join(app, "wsad")
            wrong = check_run(s, run.returncode, run.stdout + run.stderr, before, after)
            if len({c.pid for c in calls}) != 1:  # the cuts count calls on one thread
                wrong.append("the run took more than one thread")
            if wrong:
                print(f"  FAIL {s.name}: the recorded run: {'; '.join(wrong)}")
                failures += 1
                continue
            cuts = []
            seen: dict[str, int] = {}
            for c in calls:
                seen[c.name] = seen.get(c.name, 0) + 1
                if any(p == wsad or p.startswith(wsad + "/") for p in c.paths()):
                    cuts.append((c.name, seen[c.name], c))

            faults = []
            for i, (name, nth, call) in enumerate(cuts):
                app = fresh(f"cut-{i}")
                cut = convert(app, s.kind, points[s.points],
                              ["strace", "-f", "-qq", "-o", os.devnull, "-e", f"trace={name}",
                               "-e", f"inject={name}:signal=SIGKILL:when={nth}"])
                if cut.returncode != -9:
                    faults.append(f"the cut before {call.describe()} missed (exit {cut.returncode})")
                    continue
                found = judged(app, judge, cut.stdout)
                faults += [f"{p} (cut before {call.describe()})" for p in found]
                if not found:
                    shutil.rmtree(app)
            app = fresh("whole")
            whole = convert(app, s.kind, points[s.points], [])
            faults += [f"{p} (after the run)" for p in judged(app, judge, whole.stdout)]
            print(f"{s.name:10} {len(cuts) + 1:4} cuts  {len(faults)} bad  {time.monotonic() - start:.1f} s")
            for fault in faults[:10]:
                print(f"  FAIL {s.name}: {fault}")
            failures += bool(faults)

        # The cut must see a flush that did not happen.
        s = SCENARIOS[0]
        app = os.path.join(fs.mount, "unflushed")
        lay_out(app, s.earlier)
        before = folder_contents(os.path.join(app, "wsad"))
        reference = os.path.join(fs.mount, s.name.replace(" ", "-"), "recorded", "wsad")
        unflushed = convert(app, s.kind, points[s.points],
                            ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=fsync", "-e", "inject=fsync:retval=0"])
        found = judged(app, judge_of(before, folder_contents(reference)), unflushed.stdout)
        print(f"self-check: {s.name} with every fsync skipped: {'; '.join(found) or 'nothing found'}")
        if unflushed.returncode != 0 or not found:
            print("  FAIL the cut does not see a flush that did not happen")
            failures += 1
    finally:
        fs.close()
        if failures:
            print(f"(kept in {work})")
        else:
            shutil.rmtree(work)
    print(f"== power cuts: {time.monotonic() - started:.0f} s")
    checks = sum(not s.faults for s in SCENARIOS) + 1
    print(f"fuse cut: {checks - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
