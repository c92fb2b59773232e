#!/usr/bin/env python3
"""Reads .tar.gz and .zip archives entry by entry, for the reproducibility test.

    archives.py compare A B
        Same bytes, or which entries differ and how: order, time, owner,
        mode, content (a PE time stamp or an ELF build id named), or the
        archive's own header.
    archives.py check ARCHIVE EPOCH [PATH...]
        Made to be rebuilt: entries in the order of their paths, every time
        EPOCH, owner root (0), mode 755 or 644, no time or name in the gzip
        header, no extra fields in the ZIP; and no entry holds any PATH (as
        `strings` finds it, in UTF-8 or UTF-16).
"""
import gzip
import stat
import struct
import sys
import tarfile
import time
import zipfile


def clock(fields):
    return "%04d-%02d-%02d %02d:%02d:%02d" % tuple(fields)


def utc(seconds):
    return clock(time.gmtime(seconds)[:6]) + " UTC"


class Entry:
    def __init__(self, name, kind, mode, when, owner, data, extra=""):
        self.name, self.kind, self.mode, self.when = name, kind, mode, when
        self.owner, self.data, self.extra = owner, data, extra


def gzip_header(path):
    """The gzip header's time and name: both should be absent."""
    with open(path, "rb") as file:
        head = file.read(10)
        flags, mtime = head[3], struct.unpack("<I", head[4:8])[0]
        name = b""
        if flags & 0x04:  # FEXTRA
            file.read(struct.unpack("<H", file.read(2))[0])
        if flags & 0x08:  # FNAME
            while (byte := file.read(1)) not in (b"", b"\0"):
                name += byte
    return {"time": utc(mtime) if mtime else "none", "name": name.decode(errors="replace")}


def read_archive(path):
    entries = []
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as packed:
            header = {"comment": packed.comment}
            for info in packed.infolist():
                mode = info.external_attr >> 16
                entries.append(Entry(
                    info.filename.rstrip("/"), "folder" if info.is_dir() else "file",
                    stat.S_IMODE(mode) if info.create_system == 3 else None,
                    clock(info.date_time), None,
                    b"" if info.is_dir() else packed.read(info),
                    f"system {info.create_system}, extra {info.extra.hex() or 'none'}, "
                    f"flags {info.flag_bits:#x}, "
                    f"method {info.compress_type}"))
        return header, entries
    header = gzip_header(path)
    with tarfile.open(path, "r:gz") as tar:
        for info in tar.getmembers():
            data = tar.extractfile(info).read() if info.isfile() else b""
            kind = "folder" if info.isdir() else "file" if info.isfile() else f"type {info.type!r}"
            entries.append(Entry(
                info.name.rstrip("/"), kind, stat.S_IMODE(info.mode), utc(info.mtime),
                f"{info.uid}:{info.gid} ({info.uname}:{info.gname})", data,
                f"pax {info.pax_headers}" if info.pax_headers else ""))
    return header, entries


def binary_marks(data):
    """What a program's header stamps: a PE file's link time, an ELF's build id."""
    marks = {}
    if data[:2] == b"MZ" and len(data) > 0x40:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] == b"PE\0\0":
            marks["PE time stamp"] = struct.unpack_from("<I", data, pe + 8)[0]
    if data[:4] == b"\x7fELF":
        at = data.find(b"GNU\0")
        if at > 0:
            marks["build id"] = data[at + 4:at + 24].hex()
    return marks


def content_difference(a, b):
    if len(a) != len(b):
        return f"content: {len(a)} bytes against {len(b)}"
    differing = [i for i in range(len(a)) if a[i] != b[i]]
    text = f"content: {len(differing)} of {len(a)} bytes differ, the first at {differing[0]:#x}"
    marks_a, marks_b = binary_marks(a), binary_marks(b)
    for mark in marks_a:
        if marks_a[mark] != marks_b.get(mark):
            text += f"; {mark} {marks_a[mark]} against {marks_b.get(mark)}"
    return text


def shown(value):
    return oct(value) if isinstance(value, int) else value


def compare(a_path, b_path):
    a_bytes, b_bytes = open(a_path, "rb").read(), open(b_path, "rb").read()
    if a_bytes == b_bytes:
        print(f"the same bytes: {a_path} and {b_path}")
        return 0
    print(f"DIFFERENT: {a_path} and {b_path}")
    a_header, a_entries = read_archive(a_path)
    b_header, b_entries = read_archive(b_path)
    said = 0

    def say(text):
        nonlocal said
        said += 1
        print("  " + text)

    for field in a_header:
        if a_header[field] != b_header[field]:
            say(f"archive header {field}: {a_header[field]!r} against {b_header[field]!r}")
    a_names, b_names = [e.name for e in a_entries], [e.name for e in b_entries]
    for name in sorted(set(a_names) - set(b_names)):
        say(f"{name}: only in the first")
    for name in sorted(set(b_names) - set(a_names)):
        say(f"{name}: only in the second")
    a_order = [n for n in a_names if n in b_names]
    b_order = [n for n in b_names if n in a_names]
    for place, (x, y) in enumerate(zip(a_order, b_order)):
        if x != y:
            say(f"order: entry {place + 1} is {x} in the first, {y} in the second")
            break
    b_by_name = {e.name: e for e in b_entries}
    for a in a_entries:
        b = b_by_name.get(a.name)
        if b is None:
            continue
        for field, label in (("kind", "kind"), ("when", "time"), ("owner", "owner"),
                             ("mode", "mode"), ("extra", "fields")):
            x, y = getattr(a, field), getattr(b, field)
            if x != y:
                say(f"{a.name}: {label} {shown(x)} against {shown(y)}")
        if a.data != b.data:
            say(f"{a.name}: {content_difference(a.data, b.data)}")
    if not said:
        first = next(i for i in range(min(len(a_bytes), len(b_bytes))) if a_bytes[i] != b_bytes[i]) \
            if len(a_bytes) == len(b_bytes) else min(len(a_bytes), len(b_bytes))
        say(f"every entry the same; the packing differs ({len(a_bytes)} against "
            f"{len(b_bytes)} bytes, the first difference at byte {first:#x})")
    return 1


def order_key(name):
    return name.encode().split(b"/")


def check(path, epoch, paths):
    header, entries = read_archive(path)
    faults = []
    if path.endswith(".zip"):
        # A ZIP holds a clock time without a zone, to two seconds: the
        # commit's in UTC, an odd second taken down.
        expected_time = clock(time.gmtime(epoch - epoch % 2)[:6])
        expected_owner = None
        with zipfile.ZipFile(path) as packed:
            for info in packed.infolist():
                if info.create_system != 3 or info.extra:
                    faults.append(f"{info.filename}: system {info.create_system}, extra {info.extra.hex()}")
    else:
        expected_time = utc(epoch)
        expected_owner = "0:0 (root:root)"
        if header["time"] != "none" or header["name"]:
            faults.append(f"gzip header: time {header['time']}, name {header['name']!r}")
    names = [e.name for e in entries]
    if names != sorted(names, key=order_key):
        faults.append("entries not in the order of their paths: " + ", ".join(names[:6]) + " …")
    for e in entries:
        if e.when != expected_time:
            faults.append(f"{e.name}: time {e.when}, not {expected_time}")
        if e.owner != expected_owner:
            faults.append(f"{e.name}: owner {e.owner}, not {expected_owner}")
        if e.mode not in (0o755, 0o644) or (e.kind == "folder" and e.mode != 0o755):
            faults.append(f"{e.name}: mode {shown(e.mode)}")
        for where in paths:
            for encoded in (where.encode(), where.encode("utf-16-le")):
                if encoded in e.data:
                    faults.append(f"{e.name}: holds the build machine's path {where}")
    for fault in faults:
        print("  " + fault)
    print(f"{path}: {len(entries)} entries, {len(faults)} faults")
    return 1 if faults else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        return compare(sys.argv[2], sys.argv[3])
    if len(sys.argv) >= 4 and sys.argv[1] == "check":
        return check(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
