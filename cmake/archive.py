#!/usr/bin/env python3
"""Packs a folder into a .tar.gz or a .zip that is the same bytes wherever
and whenever it is made: entries in the order of their paths, every time the
given one, owner root, mode 755 for folders and programs and 644 for the
rest, no time or name in the gzip header, no extra fields in the ZIP.

    archive.py FOLDER ARCHIVE EPOCH

The folder becomes the archive's one top folder, under its own name.
"""
import gzip
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(path in the archive, path on disk, mode), folders before what they
    hold and names compared as bytes, so that no file system's order shows."""
    top = os.path.basename(os.path.normpath(folder))
    found = [(top, folder, 0o755 | stat.S_IFDIR)]
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                sys.exit(f"{path}: a link; an archive for Windows cannot hold it")
            inner = os.path.relpath(path, folder).replace(os.sep, "/")
            if stat.S_ISDIR(info.st_mode):
                mode = 0o755 | stat.S_IFDIR
            elif info.st_mode & stat.S_IXUSR:
                mode = 0o755 | stat.S_IFREG
            else:
                mode = 0o644 | stat.S_IFREG
            found.append((f"{top}/{inner}", path, mode))
    return sorted(found, key=lambda entry: entry[0].encode().split(b"/"))


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write_tgz(items, archive, epoch):
    with open(archive, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path, mode in items:
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.mode = stat.S_IMODE(mode)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if stat.S_ISDIR(mode):
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as file:
                    tar.addfile(info, file)


def write_zip(items, archive, epoch):
    # A ZIP holds a wall-clock time without a zone: the commit's in UTC.
    when = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(archive, "w") as packed:
        for name, path, mode in items:
            directory = stat.S_ISDIR(mode)
            info = zipfile.ZipInfo(name + "/" if directory else name, date_time=when)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = mode << 16 | (0x10 if directory else 0)
            if directory:
                packed.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                packed.writestr(info, read(path), compresslevel=9)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, archive, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    items = entries(folder)
    if archive.endswith(".tar.gz"):
        write_tgz(items, archive, epoch)
    elif archive.endswith(".zip"):
        write_zip(items, archive, epoch)
    else:
        sys.exit(f"{archive}: neither .tar.gz nor .zip")


if __name__ == "__main__":
    main()
