"""Every state a power cut may leave a folder in, worked out from a run's
strace recording (strace -f -y -xx -s N).

The disk is taken to promise no more than this:
- a file's data and attributes reach it only when the file is flushed; until
  then any prefix of the file's pending changes may be there, none included;
- the creation, linking, renaming and removal of entries in a folder reach
  it only when the folder is flushed; until then any subset of them, applied
  in program order;
- nothing else is ordered.

Entries of different names that no call ties together (a rename, a link, a
shared file) change independently, so the folder's states are the product of
each group's own states: the groups are checked one by one, and the product
counts the folder's states.
"""

from __future__ import annotations

import itertools
import os
import re
from dataclasses import dataclass, field

O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_TRUNC, O_APPEND = 0o1, 0o2, 0o100, 0o200, 0o1000, 0o2000
O_NOFOLLOW, O_DIRECTORY = 0o400000, 0o200000


class Unmodeled(Exception):
    """A call that changes the folder in a way the model does not know."""


# ---------------------------------------------------------------- the recording

@dataclass
class Call:
    index: int        # its place among the recording's calls
    pid: int
    name: str
    args: list[str]
    ret: int | None   # None: no result (killed, restarted)
    err: str | None
    text: str

    def fd(self, i: int) -> int | None:
        m = re.match(r"(-?\d+)(?:<|$)", self.args[i])
        return int(m[1]) if m else None

    def string(self, i: int) -> bytes:
        return decode_string(self.args[i])

    def annotated(self, i: int) -> str | None:
        """The path strace -y shows beside a descriptor argument."""
        m = re.match(r"(?:-?\d+|AT_FDCWD)<(.*)>$", self.args[i])
        return os.fsdecode(unhex(m[1])) if m else None

    def describe(self) -> str:
        named = [os.fsdecode(decode_string(a)) for a in self.args if re.fullmatch(r'"(?:\\x[0-9a-f]{2})*"', a)]
        named = named or [p for i in range(len(self.args)) if (p := self.annotated(i))][:1]
        return f"#{self.index} {self.name}({', '.join(os.path.basename(p) for p in named)})"

    def paths(self) -> list[str]:
        found = [os.fsdecode(decode_string(s)) for s in re.findall(r'"(?:\\x[0-9a-f]{2})*"', self.text)]
        found += [os.fsdecode(unhex(s)) for s in re.findall(r"<((?:\\x[0-9a-f]{2})+)>", self.text)]
        return [p for p in found if p.startswith("/")]


def unhex(text: str) -> bytes:
    if not re.fullmatch(r"(?:\\x[0-9a-f]{2})*", text):
        raise Unmodeled(f"not strace -xx text: {text[:60]}")
    return bytes.fromhex(text.replace("\\x", ""))


def decode_string(arg: str) -> bytes:
    arg = arg.strip()
    if arg.endswith('"...'):
        raise Unmodeled("a string cut short: record with a larger -s")
    if not (arg.startswith('"') and arg.endswith('"')):
        raise Unmodeled(f"not a string: {arg[:60]}")
    return unhex(arg[1:-1])


def split_args(text: str) -> list[str]:
    out, depth, start, quoted = [], 0, 0, False
    for i, c in enumerate(text):
        if quoted:
            quoted = c != '"'
        elif c == '"':
            quoted = True
        elif c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            out.append(text[start:i].strip())
            start = i + 1
    tail = text[start:].strip()
    if tail or out:
        out.append(tail)
    return out


CALL = re.compile(r"(\w+)\((.*)\)\s+=\s+(.*)$")


def read_calls(text: str) -> list[Call]:
    """The recording's calls in the order they finished."""
    calls: list[Call] = []
    waiting: dict[int, str] = {}
    for line in text.splitlines():
        m = re.match(r"(\d+) +(.*)$", line)
        if not m:
            continue
        pid, rest = int(m[1]), m[2]
        if rest.startswith(("+++", "---")):
            continue
        if rest.endswith("<unfinished ...>"):
            waiting[pid] = rest[: -len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", rest)
        if resumed:
            rest = waiting.pop(pid, "") + " " + resumed[1]
        m = CALL.match(rest)
        if not m:
            continue
        ret, err = None, None
        result = m[3].strip()
        value = re.match(r"(-?\d+|0x[0-9a-f]+)", result)
        if value and not result.startswith("?"):
            ret = int(value[1], 0)
            if ret < 0:
                err = (result.split() + ["", ""])[1]
        calls.append(Call(len(calls), pid, m[1], split_args(m[2]), ret, err, line))
    return calls


# ---------------------------------------------------------------- what the run did

@dataclass
class Inode:
    kind: str                       # "file", "dir", "link"
    data: bytes = b""
    meta: tuple = (0, 0, 0)         # mode, owner, group
    target: str = ""                # of a link


@dataclass
class Event:
    kind: str       # "new", "entries", "data", "meta", "flush-file", "flush-folder", "flush-all", "print"
    where: Call | None
    folder: str = ""
    changes: tuple = ()             # entries: ((key, inode or None), ...)
    inode: int = -1
    op: tuple = ()
    text: str = ""


def apply_data(data: bytes, op: tuple) -> bytes:
    if op[0] == "write":
        _, at, chunk = op
        data = data.ljust(at, b"\0")
        return data[:at] + chunk + data[at + len(chunk):]
    return data[: op[1]].ljust(op[1], b"\0")  # truncate


def apply_meta(meta: tuple, op: tuple) -> tuple:
    if op[0] == "mode":
        return (op[1], meta[1], meta[2])
    return (meta[0], op[1], op[2])


class Replay:
    """Follows the recording through a folder tree and turns each call that
    changes it into events; calls it cannot follow raise Unmodeled."""

    READ_ONLY = {
        "read", "pread64", "readv", "preadv", "preadv2", "newfstatat", "fstat", "stat", "lstat", "statx",
        "faccessat", "faccessat2", "access", "flock", "getdents64", "getdents", "fadvise64", "readlink",
        "readlinkat", "mmap", "munmap", "sync_file_range", "ioctl", "getxattr", "lgetxattr", "fgetxattr",
        "listxattr", "llistxattr", "flistxattr", "statfs", "fstatfs", "execve", "chdir", "fchdir",
        "getcwd", "inotify_add_watch",
    }

    def __init__(self, root: str, umask: int = 0o022):
        self.root = os.path.realpath(root)
        self.umask = umask
        self.euid, self.egid = os.geteuid(), os.getegid()
        self.folders: set[str] = set()
        self.inodes: list[Inode] = []
        self.entries: dict[tuple[str, str], int] = {}
        self.fds: dict[int, list] = {}   # fd -> [kind, inode or folder, offset, append]
        self.events: list[Event] = []
        by_ino: dict[tuple[int, int], int] = {}
        for folder, dirs, files in os.walk(self.root):
            self.folders.add(folder)
            for name in dirs + files:
                path = os.path.join(folder, name)
                st = os.lstat(path)
                ident = (st.st_dev, st.st_ino)
                if ident not in by_ino:
                    if os.path.islink(path):
                        node = Inode("link", target=os.readlink(path))
                    elif os.path.isdir(path):
                        node = Inode("dir")
                    else:
                        with open(path, "rb") as f:
                            node = Inode("file", f.read())
                    node.meta = (st.st_mode & 0o7777, st.st_uid, st.st_gid)
                    by_ino[ident] = len(self.inodes)
                    self.inodes.append(node)
                self.entries[(folder, name)] = by_ino[ident]
        self.initial_entries = dict(self.entries)
        self.initial_inodes = [Inode(n.kind, n.data, n.meta, n.target) for n in self.inodes]

    # -- paths

    def path_of(self, call: Call, dirfd_arg: int | None, path_arg: int) -> str:
        path = os.fsdecode(call.string(path_arg))
        if not path.startswith("/"):
            base = call.annotated(dirfd_arg) if dirfd_arg is not None else None
            if base is None:
                raise Unmodeled(f"a relative path without its folder: {call.describe()}")
            path = os.path.join(base, path)
        return os.path.normpath(path)

    def key_of(self, path: str) -> tuple[str, str] | None:
        folder, name = os.path.split(path)
        if folder in self.folders:
            return (folder, name)
        if path.startswith(self.root + "/") and not any(path.startswith(f + "/") for f in self.folders):
            raise Unmodeled(f"a path below a folder the model does not know: {path}")
        return None

    def follow(self, key, call: Call):
        for _ in range(40):
            node = self.entries.get(key)
            if node is None or self.inodes[node].kind != "link":
                return key
            target = self.inodes[node].target
            path = os.path.normpath(target if target.startswith("/") else os.path.join(key[0], target))
            key = self.key_of(path)
            if key is None:
                raise Unmodeled(f"a link out of the modelled tree: {call.describe()}")
        raise Unmodeled(f"a loop of links: {call.describe()}")

    def file_of(self, call: Call, arg: int):
        held = self.fds.get(call.fd(arg))
        return held if held and held[0] == "file" else None

    # -- events

    def emit(self, kind: str, call: Call, **fields):
        self.events.append(Event(kind, call, **fields))

    def set_entries(self, call: Call, changes: list):
        folders = {key[0] for key, _ in changes}
        if len(folders) != 1:
            raise Unmodeled(f"a change across folders: {call.describe()}")
        for key, node in changes:
            if node is None:
                self.entries.pop(key, None)
            else:
                self.entries[key] = node
        self.emit("entries", call, folder=folders.pop(), changes=tuple(changes))

    def change_data(self, call: Call, node: int, op: tuple):
        self.inodes[node].data = apply_data(self.inodes[node].data, op)
        self.emit("data", call, inode=node, op=op)

    def change_meta(self, call: Call, node: int, op: tuple):
        self.inodes[node].meta = apply_meta(self.inodes[node].meta, op)
        self.emit("meta", call, inode=node, op=op)

    def run(self, calls: list[Call]):
        for call in calls:
            self.step(call)
        return self

    def step(self, c: Call):
        if c.ret is None or c.err is not None:
            if c.ret is None and c.name not in ("exit_group", "exit", "execve") and self.touches(c):
                raise Unmodeled(f"a call with no result: {c.describe()}")
            return
        handler = getattr(self, "on_" + c.name, None)
        if handler is not None:
            handler(c)
        elif c.name not in self.READ_ONLY and self.touches(c):
            raise Unmodeled(f"a call the model does not know: {c.describe()}")

    def touches(self, c: Call) -> bool:
        # strace -y names the file behind every descriptor, so paths say it all.
        return any(p == self.root or p.startswith(self.root + "/") for p in c.paths())

    # -- the calls

    def open_at(self, c: Call, dirfd: int | None, path_arg: int, flags: int, mode: int):
        path = self.path_of(c, dirfd, path_arg)
        if path in self.folders:
            self.fds[c.ret] = ["folder", path, 0, False]
            return
        key = self.key_of(path)
        if key is None:
            self.fds.pop(c.ret, None)
            return
        if not flags & O_NOFOLLOW:
            key = self.follow(key, c)
        node = self.entries.get(key)
        if node is None:
            if not flags & O_CREAT:
                raise Unmodeled(f"opened a name the model does not hold: {c.describe()}")
            node = len(self.inodes)
            made = (mode & ~self.umask & 0o7777, self.euid, self.egid)
            self.inodes.append(Inode("file", b"", made))
            self.emit("new", c, inode=node, op=made)
            self.set_entries(c, [(key, node)])
        elif self.inodes[node].kind == "dir":
            raise Unmodeled(f"a folder below the modelled tree opened: {c.describe()}")
        elif flags & O_TRUNC and flags & (O_WRONLY | O_RDWR) and self.inodes[node].data:
            self.change_data(c, node, ("truncate", 0))
        self.fds[c.ret] = ["file", node, 0, bool(flags & O_APPEND)]

    def on_openat(self, c):
        self.open_at(c, 0, 1, flag_bits(c.args[2]), int(c.args[3], 8) if len(c.args) > 3 else 0)

    def on_open(self, c):
        self.open_at(c, None, 0, flag_bits(c.args[1]), int(c.args[2], 8) if len(c.args) > 2 else 0)

    def on_creat(self, c):
        self.open_at(c, None, 0, O_CREAT | O_WRONLY | O_TRUNC, int(c.args[1], 8))

    def on_close(self, c):
        self.fds.pop(c.fd(0), None)

    def on_dup(self, c):
        if c.fd(0) in self.fds:
            self.fds[c.ret] = self.fds[c.fd(0)]
        else:
            self.fds.pop(c.ret, None)

    on_dup2 = on_dup3 = on_dup

    def on_fcntl(self, c):
        if c.args[1].startswith("F_DUPFD"):
            self.on_dup(c)
        elif c.args[1] == "F_SETFL" and "O_APPEND" in c.args[2] and self.fds.get(c.fd(0)):
            raise Unmodeled(f"O_APPEND set later: {c.describe()}")

    def write_at(self, c: Call, chunk: bytes, at: int | None):
        held = self.file_of(c, 0)
        if held is None:
            if self.touches(c):
                raise Unmodeled(f"a write to a folder: {c.describe()}")
            if c.fd(0) in (1, 2):
                self.emit("print", c, text=chunk.decode("utf-8", "replace"))
            return
        chunk = chunk[: c.ret]
        node = held[1]
        if at is None:
            at = len(self.inodes[node].data) if held[3] else held[2]
            held[2] = at + len(chunk)
        if chunk:
            self.change_data(c, node, ("write", at, chunk))

    def on_write(self, c):
        self.write_at(c, c.string(1), None)

    def on_pwrite64(self, c):
        self.write_at(c, c.string(1), int(c.args[3]))

    def on_writev(self, c):
        parts = re.findall(r'iov_base=("[^"]*"(?:\.\.\.)?)', c.args[1])
        self.write_at(c, b"".join(decode_string(p) for p in parts), None)

    def on_pwritev(self, c):
        parts = re.findall(r'iov_base=("[^"]*"(?:\.\.\.)?)', c.args[1])
        self.write_at(c, b"".join(decode_string(p) for p in parts), int(c.args[3]))

    def on_lseek(self, c):
        held = self.file_of(c, 0)
        if held:
            held[2] = c.ret

    def on_ftruncate(self, c):
        held = self.file_of(c, 0)
        if held:
            self.change_data(c, held[1], ("truncate", int(c.args[1])))

    def on_fsync(self, c, meta=True):
        held = self.fds.get(c.fd(0))
        if held and held[0] == "file":
            self.emit("flush-file", c, inode=held[1], op=(meta,))
        elif held:
            self.emit("flush-folder", c, folder=held[1])

    def on_fdatasync(self, c):
        self.on_fsync(c, meta=False)

    def on_sync(self, c):
        self.emit("flush-all", c)

    on_syncfs = on_sync

    def meta_by_path(self, c: Call, dirfd, path_arg, op_of, follow=True):
        key = self.key_of(self.path_of(c, dirfd, path_arg))
        if key is None:
            return
        if follow:
            key = self.follow(key, c)
        self.change_meta(c, self.entries[key], op_of(self.inodes[self.entries[key]].meta))

    @staticmethod
    def owner_op(meta, uid, gid):
        return ("owner", meta[1] if uid == -1 else uid, meta[2] if gid == -1 else gid)

    def on_fchmod(self, c):
        held = self.file_of(c, 0)
        if held:
            self.change_meta(c, held[1], ("mode", int(c.args[1], 8)))
        elif self.fds.get(c.fd(0)):
            raise Unmodeled(f"a folder's mode changed: {c.describe()}")

    def on_fchown(self, c):
        held = self.file_of(c, 0)
        if held:
            self.change_meta(c, held[1], self.owner_op(self.inodes[held[1]].meta, int(c.args[1]), int(c.args[2])))
        elif self.fds.get(c.fd(0)):
            raise Unmodeled(f"a folder's owner changed: {c.describe()}")

    def on_chmod(self, c):
        self.meta_by_path(c, None, 0, lambda m: ("mode", int(c.args[1], 8)))

    def on_fchmodat(self, c):
        self.meta_by_path(c, 0, 1, lambda m: ("mode", int(c.args[2], 8)))

    def on_chown(self, c):
        self.meta_by_path(c, None, 0, lambda m: self.owner_op(m, int(c.args[1]), int(c.args[2])))

    def on_lchown(self, c):
        self.meta_by_path(c, None, 0, lambda m: self.owner_op(m, int(c.args[1]), int(c.args[2])), follow=False)

    def on_fchownat(self, c):
        follow = "AT_SYMLINK_NOFOLLOW" not in c.args[4]
        self.meta_by_path(c, 0, 1, lambda m: self.owner_op(m, int(c.args[2]), int(c.args[3])), follow)

    def moved_keys(self, c, old_dir, old_arg, new_dir, new_arg):
        """The keys a link or rename takes from and to; None outside the tree."""
        old = self.key_of(self.path_of(c, old_dir, old_arg))
        new = self.key_of(self.path_of(c, new_dir, new_arg))
        if old is None and new is None:
            return None
        if old is None or new is None:
            raise Unmodeled(f"a name moved into or out of the modelled tree: {c.describe()}")
        return old, new

    def link_keys(self, c, old_dir, old_arg, new_dir, new_arg, follow=False):
        keys = self.moved_keys(c, old_dir, old_arg, new_dir, new_arg)
        if keys is None:
            return
        old, new = keys
        if follow:
            old = self.follow(old, c)
        self.set_entries(c, [(new, self.entries[old])])

    def on_link(self, c):
        self.link_keys(c, None, 0, None, 1)

    def on_linkat(self, c):
        self.link_keys(c, 0, 1, 2, 3, follow="AT_SYMLINK_FOLLOW" in c.args[4])

    def rename_keys(self, c, old_dir, old_arg, new_dir, new_arg, flags=""):
        keys = self.moved_keys(c, old_dir, old_arg, new_dir, new_arg)
        if keys is None:
            return
        old, new = keys
        moving, there = self.entries[old], self.entries.get(new)
        if "RENAME_EXCHANGE" in flags:
            self.set_entries(c, [(new, moving), (old, there)])
        elif moving != there:  # two names of one file: nothing happens
            self.set_entries(c, [(new, moving), (old, None)])

    def on_rename(self, c):
        self.rename_keys(c, None, 0, None, 1)

    def on_renameat(self, c):
        self.rename_keys(c, 0, 1, 2, 3)

    def on_renameat2(self, c):
        self.rename_keys(c, 0, 1, 2, 3, c.args[4])

    def unlink_key(self, c, dirfd, path_arg, flags=""):
        key = self.key_of(self.path_of(c, dirfd, path_arg))
        if key is None:
            return
        if "AT_REMOVEDIR" in flags:
            raise Unmodeled(f"a folder removed: {c.describe()}")
        self.set_entries(c, [(key, None)])

    def on_unlink(self, c):
        self.unlink_key(c, None, 0)

    def on_unlinkat(self, c):
        self.unlink_key(c, 0, 1, c.args[2])

    # -- the outcome

    def content(self, node: int | None):
        if node is None:
            return None
        n = self.inodes[node]
        if n.kind == "file":
            return ("file", n.data) + n.meta
        return (n.kind, n.target) + n.meta


def flag_bits(text: str) -> int:
    names = {"O_WRONLY": O_WRONLY, "O_RDWR": O_RDWR, "O_CREAT": O_CREAT, "O_EXCL": O_EXCL,
             "O_TRUNC": O_TRUNC, "O_APPEND": O_APPEND, "O_NOFOLLOW": O_NOFOLLOW, "O_DIRECTORY": O_DIRECTORY}
    return sum(names.get(f, 0) for f in text.split("|"))


def content_on_disk(path: str):
    """A name's content as the model writes it, read from the disk."""
    if not os.path.lexists(path):
        return None
    st = os.lstat(path)
    meta = (st.st_mode & 0o7777, st.st_uid, st.st_gid)
    if os.path.islink(path):
        return ("link", os.readlink(path)) + meta
    if os.path.isdir(path):
        return ("dir", "") + meta
    with open(path, "rb") as f:
        return ("file", f.read()) + meta


# ---------------------------------------------------------------- the crash states

class Groups:
    """Names and files tied together by the run's calls."""

    def __init__(self):
        self.parent: dict = {}

    def find(self, x):
        self.parent.setdefault(x, x)
        while self.parent[x] != x:
            self.parent[x] = self.parent[self.parent[x]]
            x = self.parent[x]
        return x

    def join(self, a, b):
        self.parent[self.find(a)] = self.find(b)


@dataclass
class Finding:
    name: str
    problem: str
    where: str      # the call after which the state first stands


@dataclass
class Outcome:
    cut_points: int
    states: int             # distinct (folder state, told saved or not)
    states_told_saved: int
    bad_states: int
    findings: list[Finding] = field(default_factory=list)


class CrashStates:
    """Walks the events and, after each, the states each group of the
    watched folder may be in; judge(name, content, told_saved) says what is
    wrong with one name's content, or None."""

    def __init__(self, replay: Replay, watched: str, judge):
        self.replay = replay
        self.watched = os.path.realpath(watched)
        self.judge = judge
        self.nodes = [Inode(n.kind, n.data, n.meta, n.target) for n in replay.initial_inodes]
        self.durable = dict(replay.initial_entries)
        self.pending_data: dict[int, list] = {}
        self.pending_meta: dict[int, list] = {}
        self.contents: dict = {}        # content -> id
        self.content_list: list = []
        self.verdicts: dict = {}

        groups = Groups()
        for key, node in replay.initial_entries.items():
            groups.join(("name", key), ("file", node))
        watched_keys = {k for k in replay.initial_entries if k[0] == self.watched}
        for e in replay.events:
            if e.kind == "entries":
                first = ("name", e.changes[0][0])
                for key, node in e.changes:
                    groups.join(first, ("name", key))
                    if key[0] == self.watched:
                        watched_keys.add(key)
                    if node is not None:
                        groups.join(first, ("file", node))
        by_root: dict = {}
        for key in sorted(watched_keys):
            by_root.setdefault(groups.find(("name", key)), []).append(key)
        self.group_keys = list(by_root.values())            # watched names of each group
        self.group_of_root = {root: i for i, root in enumerate(by_root)}
        self.groups = groups
        self.pending_entries: list[list[Event]] = [[] for _ in self.group_keys]

    def group_of_event(self, e: Event) -> int | None:
        return self.group_of_root.get(self.groups.find(("name", e.changes[0][0])))

    def group_of_node(self, node: int) -> int | None:
        return self.group_of_root.get(self.groups.find(("file", node)))

    # -- one group's states

    def intern(self, content) -> int:
        if content not in self.contents:
            self.contents[content] = len(self.content_list)
            self.content_list.append(content)
        return self.contents[content]

    def node_choices(self, node: int) -> list[int]:
        n = self.nodes[node]
        if n.kind != "file":
            return [self.intern((n.kind, n.target) + n.meta)]
        datas, data = [n.data], n.data
        for op in self.pending_data.get(node, []):
            data = apply_data(data, op)
            datas.append(data)
        metas, meta = [n.meta], n.meta
        for op in self.pending_meta.get(node, []):
            meta = apply_meta(meta, op)
            metas.append(meta)
        return sorted({self.intern(("file", d) + m) for d in datas for m in metas})

    def group_states(self, g: int) -> frozenset:
        keys = self.group_keys[g]
        ops = self.pending_entries[g]
        if len(ops) > 16:
            raise Unmodeled(f"{len(ops)} unflushed entry changes in one group")
        layouts = set()
        for mask in range(1 << len(ops)):
            entries = {key: self.durable.get(key) for key in keys}
            for i, op in enumerate(ops):
                if mask >> i & 1:
                    for key, node in op.changes:
                        if key in entries:
                            entries[key] = node
            layouts.add(tuple(entries[key] for key in keys))
        states = set()
        none = self.intern(None)
        for layout in layouts:
            nodes = sorted({n for n in layout if n is not None})
            choices = [self.node_choices(n) for n in nodes]
            for picked in itertools.product(*choices):
                chosen = dict(zip(nodes, picked))
                states.add(tuple(none if n is None else chosen[n] for n in layout))
        return frozenset(states)

    def good(self, g: int, states: frozenset, told: bool):
        """The states of the group that break nothing, and the first fault
        of each kind found in the others."""
        key = (g, states, told)
        if key not in self.verdicts:
            names = [k[1] for k in self.group_keys[g]]
            fine, problems = set(), []
            for state in states:
                found = [(name, p) for name, cid in zip(names, state)
                         if (p := self.judge(name, self.content_list[cid], told))]
                if found:
                    problems.extend(found)
                else:
                    fine.add(state)
            self.verdicts[key] = (frozenset(fine), sorted(set(problems)))
        return self.verdicts[key]

    # -- the walk

    def run(self, calls: int) -> Outcome:
        current = [self.group_states(g) for g in range(len(self.group_keys))]
        told = False
        boxes: dict[bool, list[tuple]] = {False: [], True: []}
        findings: dict = {}

        def record(where: str):
            box = tuple(current)
            if boxes[told] and boxes[told][-1] == box:
                return
            boxes[told].append(box)
            for g, states in enumerate(current):
                for name, problem in self.good(g, states, told)[1]:
                    findings.setdefault((name, problem), where)

        record("the start")
        for e in self.replay.events:
            dirty = set()
            if e.kind == "print":
                told = told or "Dane zapisano w pliku " in e.text
            elif e.kind == "entries":
                g = self.group_of_event(e)
                if g is not None:
                    self.pending_entries[g].append(e)
                    dirty.add(g)
            elif e.kind == "new":
                # As created: empty, with the mode and owner it was made with.
                assert len(self.nodes) == e.inode
                self.nodes.append(Inode("file", b"", e.op))
            elif e.kind in ("data", "meta"):
                pending = self.pending_data if e.kind == "data" else self.pending_meta
                pending.setdefault(e.inode, []).append(e.op)
                dirty.add(self.group_of_node(e.inode))
            elif e.kind == "flush-file":
                self.flush_node(e.inode, with_meta=e.op[0])
                dirty.add(self.group_of_node(e.inode))
            elif e.kind in ("flush-folder", "flush-all"):
                for g, ops in enumerate(self.pending_entries):
                    keep = []
                    for op in ops:
                        if e.kind == "flush-all" or op.folder == e.folder:
                            for key, node in op.changes:
                                if node is None:
                                    self.durable.pop(key, None)
                                else:
                                    self.durable[key] = node
                            dirty.add(g)
                        else:
                            keep.append(op)
                    self.pending_entries[g] = keep
                if e.kind == "flush-all":
                    for node in list(self.pending_data) + list(self.pending_meta):
                        self.flush_node(node, True)
                    dirty.update(range(len(current)))
            dirty.discard(None)
            for g in dirty:
                current[g] = self.group_states(g)
            record(e.where.describe() if e.where else "")

        outcome = Outcome(calls + 1, 0, 0, 0)
        for flag in (False, True):
            maximal = only_maximal(boxes[flag])
            total = union_size(maximal)
            fine = union_size(only_maximal([tuple(self.good(g, s, flag)[0] for g, s in enumerate(box))
                                            for box in maximal]))
            outcome.states += total
            outcome.bad_states += total - fine
            if flag:
                outcome.states_told_saved = total
        outcome.findings = [Finding(os.path.basename(n) if isinstance(n, str) else n, p, w)
                            for (n, p), w in sorted(findings.items(), key=lambda kv: kv[0])]
        return outcome

    def flush_node(self, node: int, with_meta: bool):
        n = self.nodes[node]
        for op in self.pending_data.pop(node, []):
            n.data = apply_data(n.data, op)
        if with_meta:
            for op in self.pending_meta.pop(node, []):
                n.meta = apply_meta(n.meta, op)


def only_maximal(boxes: list[tuple]) -> list[tuple]:
    def within(b, o):
        return all(x <= y for x, y in zip(b, o))
    # Between two flushes the states only grow: most boxes lie in the next.
    boxes = [b for i, b in enumerate(boxes) if i + 1 == len(boxes) or not within(b, boxes[i + 1])]
    unique = list(dict.fromkeys(boxes))
    return [b for b in unique
            if not any(o != b and within(b, o) for o in unique)]


def union_size(boxes: list[tuple]) -> int:
    """How many states the boxes (products of each group's states) hold
    together, by inclusion and exclusion."""
    if len(boxes) > 24:
        raise Unmodeled(f"{len(boxes)} flushes apart: too many to count exactly")
    total = 0

    def walk(start: int, inter: tuple, sign: int):
        nonlocal total
        for i in range(start, len(boxes)):
            both = boxes[i] if inter is None else tuple(a & b for a, b in zip(inter, boxes[i]))
            size = 1
            for s in both:
                size *= len(s)
            if size == 0:
                continue
            total += sign * size
            walk(i + 1, both, -sign)

    walk(0, None, 1)
    return total
