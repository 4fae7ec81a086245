#!/usr/bin/env python3
"""The comparing half of scripts/verify-download.sh.

  compare-download.py --record ZIP
      prints "COMMIT EPOCH SIGNED" from the zip's build record (SIGNED: 1 when
      its programs carry signatures, else 0); exit 2 when the zip cannot be
      checked against its source, with the reason
  compare-download.py --signer PROGRAM
      prints the subject of the certificate that signed PROGRAM
  compare-download.py DOWNLOAD_ZIP REBUILT_ZIP
      compares a download with a rebuild of its commit: one line per program
      (a signed one with its signature removed by osslsigncode), one for the
      other files, a warning for each tool whose version differs between the
      two build records; exit 1 on any difference

Wants osslsigncode and openssl only for a signed zip.
"""
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
verify_release = __import__("verify-release")

RECORD = "BUILDINFO.txt"
PROGRAMS = sorted(verify_release.SUBSYSTEM)
# What the toolchain decides, not the source: differences here are warned about.
TOOL_FIELDS = ("Build-Architecture", "Packed-With", "Installed-Build-Depends")


class Unusable(Exception):
    pass


def read_zip(path):
    try:
        with zipfile.ZipFile(path) as z:
            return {i.filename: z.read(i) for i in z.infolist()}
    except (OSError, zipfile.BadZipFile) as e:
        raise Unusable("%s: not a readable zip (%s)" % (path, e))


def record_of(path, files):
    if RECORD not in files:
        raise Unusable("%s: no %s; only a release that carries its build record "
                       "(1.1.0 and later) can be checked this way" % (path, RECORD))
    try:
        fields = verify_release.parse_record(files[RECORD].decode("ascii"))
    except (UnicodeDecodeError, ValueError) as e:
        raise Unusable("%s: %s is not a build record (%s)" % (path, RECORD, e))
    commit = (fields.get("Git-Commit") or [""])[0]
    epoch = (fields.get("Source-Date-Epoch") or [""])[0]
    if not re.fullmatch(r"[0-9a-f]{40}", commit):
        raise Unusable("%s: %s names no full commit id (%r)" % (path, RECORD, commit))
    if not re.fullmatch(r"[0-9]+", epoch):
        raise Unusable("%s: %s has no Source-Date-Epoch" % (path, RECORD))
    if fields.get("Uncommitted-Changes"):
        raise Unusable("%s: built from uncommitted changes on top of %s; no commit "
                       "holds its source" % (path, commit))
    return fields


def is_signed(data):
    try:
        return verify_release.signature_span(data)[0] != 0
    except (ValueError, struct.error):
        return False


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True, check=False)


def signer(path):
    """The signing certificate's subject: the certificate whose serial number
    the (first) signer info names."""
    with tempfile.TemporaryDirectory() as tmp:
        pem = os.path.join(tmp, "signature.pem")
        r = run(["osslsigncode", "extract-signature", "-pem", "-in", path, "-out", pem])
        if r.returncode != 0:
            raise Unusable("%s: cannot read its signature: %s" % (path, r.stdout.strip()))
        r = run(["openssl", "pkcs7", "-in", pem, "-print", "-noout"])
        if r.returncode != 0:
            raise Unusable("%s: cannot read its signature: %s" % (path, r.stdout.strip()))
    certs, serial, signer_serial, section = {}, None, None, None
    for line in r.stdout.splitlines():
        s = line.strip()
        if s.startswith("cert_info:"):
            section = "cert"
        elif s.startswith("signer_info:"):
            section = "signer"
        elif s.startswith("serialNumber:") and section == "cert":
            serial = s.split(":", 1)[1].strip()
        elif s.startswith("subject:") and section == "cert" and serial is not None:
            certs.setdefault(serial, s.split(":", 1)[1].strip())
            serial = None
        elif s.startswith("serial:") and section == "signer" and signer_serial is None:
            signer_serial = s.split(":", 1)[1].strip()
    if signer_serial not in certs:
        raise Unusable("%s: the signature holds no certificate of its signer" % path)
    return certs[signer_serial]


def unsigned(name, data, tmp):
    """The program with its signature removed by osslsigncode."""
    signed_path = os.path.join(tmp, "signed-" + name)
    plain_path = os.path.join(tmp, "plain-" + name)
    with open(signed_path, "wb") as f:
        f.write(data)
    r = run(["osslsigncode", "remove-signature", "-in", signed_path, "-out", plain_path])
    if r.returncode != 0:
        raise Unusable("%s: osslsigncode cannot remove its signature: %s"
                       % (name, r.stdout.strip()))
    with open(plain_path, "rb") as f:
        return f.read()


def short(data):
    return hashlib.sha256(data).hexdigest()


def tool_lines(fields):
    lines = {}
    for key in TOOL_FIELDS:
        for value in fields.get(key) or []:
            m = re.fullmatch(r"(\S+) \(= (.*)\)", value)
            if key == "Installed-Build-Depends" and m:
                lines[m.group(1)] = m.group(2)
            else:
                lines[key] = value
    return lines


def compare(download, rebuilt):
    got = read_zip(download)
    want = read_zip(rebuilt)
    got_record = record_of(download, got)
    want_record = record_of(rebuilt, want)
    name = os.path.basename(download)
    same = True

    for key in ("Git-Commit", "Source-Date-Epoch", "Version"):
        if got_record.get(key) != want_record.get(key):
            raise Unusable("%s: the rebuild's %s is %s, the download's %s" % (
                name, key, want_record.get(key), got_record.get(key)))

    # The tools: a different version may explain a difference below.
    here, there = tool_lines(want_record), tool_lines(got_record)
    for tool in sorted(set(here) | set(there)):
        if here.get(tool) != there.get(tool):
            print("  warning: %s is %s here, %s in the build record" % (
                tool, here.get(tool, "absent"), there.get(tool, "absent")))

    signers = {}
    with tempfile.TemporaryDirectory() as tmp:
        for program in PROGRAMS:
            if program not in got:
                print("  MISSING:   %s is not in the download" % program)
                same = False
                continue
            data = got[program]
            if is_signed(data):
                path = os.path.join(tmp, "signer-" + program)
                with open(path, "wb") as f:
                    f.write(data)
                signers[program] = signer(path)
                data = unsigned(program, data, tmp)
            if program not in want:
                print("  MISSING:   %s is not in the rebuild" % program)
                same = False
            elif data == want[program]:
                print("  same:      %s%s (sha256 %s)" % (
                    program, ", its signature removed" if program in signers else "",
                    short(data)))
            else:
                print("  DIFFERENT: %s%s: sha256 %s, the rebuild's %s" % (
                    program, " (its signature removed)" if program in signers else "",
                    short(data), short(want[program])))
                same = False

    # The texts come from the commit too; SHA256SUMS follows from the rest.
    others = sorted((set(got) | set(want)) - set(PROGRAMS) - {RECORD, "SHA256SUMS"})
    differing = [n for n in others if got.get(n) != want.get(n)]
    if differing:
        print("  DIFFERENT: %s" % ", ".join(differing))
        same = False
    else:
        print("  same:      %s" % ", ".join(others))
    source_fields = sorted((set(got_record) | set(want_record)) - set(TOOL_FIELDS))
    changed = [k for k in source_fields if got_record.get(k) != want_record.get(k)]
    if changed:
        print("  DIFFERENT: %s: %s" % (RECORD, ", ".join(changed)))
        same = False

    if signers:
        names = sorted(set(signers.values()))
        print("  signed by: %s" % "; ".join(names))
    elif same:
        with open(download, "rb") as f, open(rebuilt, "rb") as g:
            whole = f.read() == g.read()
        print("  the zip itself: %s" % (
            "the same bytes" if whole else
            "packed differently (another zlib?), the files inside are the same"))
    return same


def main():
    args = sys.argv[1:]
    try:
        if len(args) == 2 and args[0] == "--record":
            files = read_zip(args[1])
            fields = record_of(args[1], files)
            signed = any(is_signed(files.get(p, b"")) for p in PROGRAMS)
            print(fields["Git-Commit"][0], fields["Source-Date-Epoch"][0], int(signed))
            return 0
        if len(args) == 2 and args[0] == "--signer":
            print(signer(args[1]))
            return 0
        if len(args) == 2:
            return 0 if compare(args[0], args[1]) else 1
    except Unusable as e:
        print("verify-download: %s" % e, file=sys.stderr)
        return 2
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
