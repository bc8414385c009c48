#!/usr/bin/env python3
"""Packs a folder as a download, the same bytes from the same files.

    archive.py <folder> <archive.tar.gz | archive.zip>

The archive holds the folder itself and everything in it, in sorted order,
with no owner's name (0 and root), every time SOURCE_DATE_EPOCH (in UTC,
where a zip keeps local time) and the modes set by what each entry is: 755
for a folder or a file anyone may run, 644 for any other. Whatever the
machine, its clock, its time zone or its umask, the archive comes out the
same.
"""
import gzip
import os
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """The folder and all beneath it, as (path on disk, name in the archive)."""
    base = os.path.dirname(os.path.abspath(folder))
    found = []
    for where, folders, files in os.walk(folder):
        for name in folders + files:
            found.append(os.path.join(where, name))
    found.append(folder)
    named = [(path, os.path.relpath(os.path.abspath(path), base).replace(os.sep, "/"))
             for path in found]
    return sorted(named, key=lambda entry: entry[1])


def mode_of(path):
    if os.path.isdir(path) or os.stat(path).st_mode & 0o111:
        return 0o755
    return 0o644


def make_tar_gz(folder, archive, epoch):
    with open(archive, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                           mtime=epoch) as packed:
            with tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
                for path, name in entries(folder):
                    info = tar.gettarinfo(path, arcname=name)
                    info.mode = mode_of(path)
                    info.mtime = epoch
                    info.uid = info.gid = 0
                    info.uname = info.gname = "root"
                    if info.isfile():
                        with open(path, "rb") as content:
                            tar.addfile(info, content)
                    else:
                        tar.addfile(info)


def make_zip(folder, archive, epoch):
    # A zip's times are in local time with no zone: UTC is what every
    # unpacker shows the same. Its clock starts in 1980.
    when = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as zipped:
        for path, name in entries(folder):
            is_folder = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if is_folder else name, date_time=when)
            info.create_system = 3  # Unix, so that the modes are read
            info.external_attr = ((0o040000 if is_folder else 0o100000) | mode_of(path)) << 16
            if is_folder:
                info.external_attr |= 0x10  # and a folder for DOS
                zipped.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as content:
                    zipped.writestr(info, content.read(), compresslevel=9)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    folder, archive = sys.argv[1:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    if archive.endswith(".tar.gz"):
        make_tar_gz(folder, archive, epoch)
    elif archive.endswith(".zip"):
        make_zip(folder, archive, epoch)
    else:
        sys.exit(f"archive.py: {archive}: neither .tar.gz nor .zip")


if __name__ == "__main__":
    main()
