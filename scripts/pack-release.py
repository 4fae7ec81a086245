#!/usr/bin/env python3
"""Writes the release zip from the built programs and the documents.

  pack-release.py --epoch SECONDS --out ZIP --guide MD --licence FILE
                  --changelog MD --buildinfo FILE EXE-OR-FILE...
  pack-release.py --like ZIP --out ZIP EXE...

Each file named after the documents goes in as it is, under its own name:
the programs, the DSC resource manifest, the collection's tarball.

The same inputs always give the same bytes: entries sorted by name, every
entry dated SOURCE_DATE_EPOCH (the commit's time, in UTC), fixed permissions,
no extra fields. The texts are for Windows: CRLF line ends, and a text with
other than ASCII (the guide) starts with a UTF-8 byte order mark so that
Notepad on Windows 7 reads it as UTF-8. Names stay ASCII: Windows' own zip
folders ignore the zip's UTF-8 flag and would garble a Chinese file name.

With --like, the zip is a copy of another one (its texts byte for byte, its
date) with the programs given in place of those of the same name, and
SHA256SUMS made anew: the signed zip beside the unsigned one.
"""
import argparse
import hashlib
import os
import sys
import time
import zipfile

GUIDE_NAME = "README.zh-CN.txt"
LICENCE_NAME = "LICENSE.txt"
CHANGELOG_NAME = "CHANGELOG.txt"
BUILDINFO_NAME = "BUILDINFO.txt"
SUMS_NAME = "SHA256SUMS"


def windows_text(data, bom=None):
    """CRLF line ends; a byte order mark when asked, or by default when the
    text holds more than ASCII."""
    text = data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    if bom is None:
        bom = not text.isascii()
    return (b"\xef\xbb\xbf" if bom else b"") + text.encode("utf-8")


def zip_time(epoch):
    # A zip date cannot precede 1980.
    t = time.gmtime(max(epoch, 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--epoch", type=int)
    ap.add_argument("--like")
    ap.add_argument("--out", required=True)
    ap.add_argument("--guide")
    ap.add_argument("--licence")
    ap.add_argument("--changelog")
    ap.add_argument("--buildinfo")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()

    files = {}
    if args.like:
        with zipfile.ZipFile(args.like) as z:
            dates = {i.date_time for i in z.infolist()}
            if len(dates) != 1:
                ap.error("%s: entries carry different dates" % args.like)
            date = dates.pop()
            files = {i.filename: z.read(i) for i in z.infolist()}
        for path in args.programs:
            if os.path.basename(path) not in files:
                ap.error("%s: no %s to take the place of" % (args.like, os.path.basename(path)))
    else:
        needed = ("epoch", "guide", "licence", "changelog", "buildinfo")
        if any(getattr(args, n) is None for n in needed):
            ap.error("without --like: --%s are all needed" % ", --".join(needed))
        date = zip_time(args.epoch)
        files[GUIDE_NAME] = windows_text(read(args.guide), bom=True)
        files[LICENCE_NAME] = windows_text(read(args.licence))
        files[CHANGELOG_NAME] = windows_text(read(args.changelog))
        files[BUILDINFO_NAME] = windows_text(read(args.buildinfo))
    for path in args.programs:
        files[os.path.basename(path)] = read(path)
    files.pop(SUMS_NAME, None)
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                   for name, data in sorted(files.items()))
    files[SUMS_NAME] = sums.encode("ascii")

    tmp = args.out + ".part"
    try:
        with zipfile.ZipFile(tmp, "w") as z:
            for name in sorted(files):
                info = zipfile.ZipInfo(name, date_time=date)
                info.create_system = 3  # Unix, so that the modes below are read
                mode = 0o755 if name.lower().endswith(".exe") else 0o644
                info.external_attr = (0o100000 | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, files[name], compresslevel=9)
        os.replace(tmp, args.out)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)
    sys.stdout.write(sums)


if __name__ == "__main__":
    main()
