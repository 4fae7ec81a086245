#!/usr/bin/env python3
"""Builds the Ansible collection in ansible/ with ansible-galaxy and writes
its tarball so that one commit gives the same bytes anywhere:

  pack-collection.py --epoch SECONDS --version VERSION --out TARBALL SOURCE

ansible-galaxy's own tarball carries each file's time and mode from the
folder it was built in, and gzip's header the build's time: the members are
written again in ansible-galaxy's order, with its contents (MANIFEST.json and
FILES.json hold the checksums, no times), dated SOURCE_DATE_EPOCH, owned by
0:0 with no names, modes 0644 and 0755, in a gzip stream with that date and
no file name. The collection's version must be the release's.
"""
import argparse
import gzip
import io
import os
import subprocess
import sys
import tarfile
import tempfile

import yaml


def normalized(member, epoch):
    member.mtime = epoch
    member.uid = member.gid = 0
    member.uname = member.gname = ""
    member.mode = 0o755 if member.isdir() else 0o644
    member.pax_headers = {}
    return member


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--epoch", type=int, required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("source")
    args = ap.parse_args()
    with open(os.path.join(args.source, "galaxy.yml"), encoding="utf-8") as f:
        galaxy = yaml.safe_load(f)
    if galaxy.get("version") != args.version:
        sys.exit("pack-collection: galaxy.yml says version %r, the release is %s"
                 % (galaxy.get("version"), args.version))
    with tempfile.TemporaryDirectory() as built:
        subprocess.run(["ansible-galaxy", "collection", "build", args.source,
                        "--output-path", built], check=True, stdout=subprocess.DEVNULL)
        name = "%s-%s-%s.tar.gz" % (galaxy["namespace"], galaxy["name"], galaxy["version"])
        packed = io.BytesIO()
        with tarfile.open(os.path.join(built, name)) as source, \
                tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as out:
            for member in source.getmembers():
                data = source.extractfile(member) if member.isfile() else None
                out.addfile(normalized(member, args.epoch), data)
    tmp = args.out + ".part"
    with open(tmp, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9,
                           mtime=args.epoch) as z:
            z.write(packed.getvalue())
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
