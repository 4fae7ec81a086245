#!/usr/bin/env python3
"""Writes the release zip from the built programs and the documents.

  pack-release.py --epoch SECONDS --out ZIP --guide MD --licence FILE EXE...

The same inputs always give the same bytes: entries sorted by name, every
entry dated SOURCE_DATE_EPOCH (the commit's time, in UTC), fixed permissions,
no extra fields. The texts are for Windows: CRLF line ends, and the guide
starts with a UTF-8 byte order mark so that Notepad on Windows 7 reads it as
UTF-8. Names stay ASCII: Windows' own zip folders ignore the zip's UTF-8
flag and would garble a Chinese file name.
"""
import argparse
import hashlib
import os
import sys
import time
import zipfile

GUIDE_NAME = "README.zh-CN.txt"
LICENCE_NAME = "LICENSE.txt"
SUMS_NAME = "SHA256SUMS"


def windows_text(data, bom=False):
    text = data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    return (b"\xef\xbb\xbf" if bom else b"") + text.encode("utf-8")


def zip_time(epoch):
    # A zip date cannot precede 1980.
    t = time.gmtime(max(epoch, 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--epoch", type=int, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--guide", required=True)
    ap.add_argument("--licence", required=True)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()

    files = {}
    for path in args.programs:
        with open(path, "rb") as f:
            files[os.path.basename(path)] = f.read()
    with open(args.guide, "rb") as f:
        files[GUIDE_NAME] = windows_text(f.read(), bom=True)
    with open(args.licence, "rb") as f:
        files[LICENCE_NAME] = windows_text(f.read())
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                   for name, data in sorted(files.items()))
    files[SUMS_NAME] = sums.encode("ascii")

    date = zip_time(args.epoch)
    tmp = args.out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 3  # Unix, so that the modes below are read
            mode = 0o755 if name.lower().endswith(".exe") else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, files[name], compresslevel=9)
    os.replace(tmp, args.out)
    sys.stdout.write(sums)


if __name__ == "__main__":
    main()
