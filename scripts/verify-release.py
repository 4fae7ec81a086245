#!/usr/bin/env python3
"""Checks a release zip: velmora-<version>-win32.zip.

  verify-release.py ZIP [--version VERSION]

It unpacks the zip into a temporary folder and checks what a user relies on:
exactly the expected files, sorted and with one fixed date; every line of
SHA256SUMS against the unpacked bytes, and a line for every other file;
Velmora.exe a 32-bit (PE32, i386) Windows GUI program, velmora-cli.exe (when
present) the same as a console program, both without a link time stamp and
importing no DLL that Windows lacks; the zip's version in Velmora.exe's
version record (and in the other's, if it has one); the texts in Windows
form. Prints each fault and exits 1.
"""
import argparse
import hashlib
import os
import re
import struct
import sys
import tempfile
import zipfile

REQUIRED = {"Velmora.exe", "LICENSE.txt", "README.zh-CN.txt", "SHA256SUMS"}
OPTIONAL = {"velmora-cli.exe"}
SUBSYSTEM = {"Velmora.exe": (2, "GUI"), "velmora-cli.exe": (3, "console")}
# DLLs a runtime linked in would pull along; none ships with Windows.
FOREIGN_DLL = re.compile(r"^(libstdc\+\+|libgcc|libwinpthread|lib.*\.dll$)", re.I)


class Faults(list):
    def __call__(self, message):
        self.append(message)


def pe_facts(data):
    """(machine, magic, subsystem, timestamp, imported DLL names) of a PE file."""
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, nsections, timestamp = struct.unpack_from("<HHI", data, pe + 4)
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    import_rva = struct.unpack_from("<I", data, dirs + 8)[0]
    sections = []
    for i in range(nsections):
        s = opt + opt_size + 40 * i
        vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rawsize), raw))

    def offset(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x outside every section" % rva)

    dlls = []
    if import_rva:
        d = offset(import_rva)
        while True:
            name_rva = struct.unpack_from("<I", data, d + 12)[0]
            if not name_rva:
                break
            o = offset(name_rva)
            dlls.append(data[o:data.index(b"\0", o)].decode("ascii"))
            d += 20
    return machine, magic, subsystem, timestamp, dlls


def check_program(name, data, version, fault):
    try:
        machine, magic, subsystem, timestamp, dlls = pe_facts(data)
    except (ValueError, struct.error) as e:
        fault("%s: not a readable PE file (%s)" % (name, e))
        return
    if magic != 0x10B or machine != 0x14C:
        fault("%s: not PE32 i386 (magic %#x, machine %#x)" % (name, magic, machine))
    want, kind = SUBSYSTEM[name]
    if subsystem != want:
        fault("%s: subsystem %d, a Windows %s program has %d" % (name, subsystem, kind, want))
    if timestamp != 0:
        fault("%s: link time stamp %#x in the PE header" % (name, timestamp))
    foreign = [d for d in dlls if FOREIGN_DLL.match(d)]
    if foreign:
        fault("%s: imports DLLs Windows does not ship: %s" % (name, ", ".join(foreign)))
    # The version record's strings are UTF-16. Velmora.exe must have one;
    # any other program's, when it has one, must agree.
    has_record = "VS_VERSION_INFO".encode("utf-16-le") in data
    if name == "Velmora.exe" and not has_record:
        fault("%s: no version record" % name)
    elif has_record and version and version.encode("utf-16-le") not in data:
        fault("%s: version %s not in its version record" % (name, version))


def check_text(name, data, fault, bom):
    if bom and not data.startswith(b"\xef\xbb\xbf"):
        fault("%s: no UTF-8 byte order mark" % name)
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        fault("%s: not UTF-8" % name)
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        fault("%s: line ends other than CRLF" % name)


def verify(path, version=None):
    fault = Faults()
    m = re.fullmatch(r"velmora-(\d+(?:\.\d+){0,3})-win32\.zip", os.path.basename(path))
    if not m:
        fault("zip name %r is not velmora-<version>-win32.zip" % os.path.basename(path))
    elif version and m.group(1) != version:
        fault("zip name says version %s, the build %s" % (m.group(1), version))
    version = version or (m.group(1) if m else None)

    with zipfile.ZipFile(path) as z, tempfile.TemporaryDirectory() as tmp:
        infos = z.infolist()
        names = [i.filename for i in infos]
        bad = z.testzip()
        if bad:
            fault("%s: damaged in the zip (CRC)" % bad)
        for n in names:
            if "/" in n or "\\" in n or n.startswith("."):
                fault("entry %r is not a plain file name" % n)
        if names != sorted(names):
            fault("entries not sorted: %s" % names)
        if len(set(names)) != len(names):
            fault("an entry appears twice: %s" % names)
        missing = REQUIRED - set(names)
        extra = set(names) - REQUIRED - OPTIONAL
        if missing:
            fault("missing: %s" % ", ".join(sorted(missing)))
        if extra:
            fault("not expected: %s" % ", ".join(sorted(extra)))
        if len({i.date_time for i in infos}) > 1:
            fault("entries carry different dates")
        for i in infos:
            mode = (i.external_attr >> 16) & 0o777
            want = 0o755 if i.filename.endswith(".exe") else 0o644
            if i.create_system != 3 or mode != want:
                fault("%s: mode %o, expected %o" % (i.filename, mode, want))
        if fault:
            return fault

        z.extractall(tmp)
        files = {}
        for n in names:
            with open(os.path.join(tmp, n), "rb") as f:
                files[n] = f.read()

    listed = {}
    for line in files["SHA256SUMS"].decode("ascii", "replace").splitlines():
        lm = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        if not lm:
            fault("SHA256SUMS: malformed line %r" % line)
            continue
        digest, n = lm.groups()
        if n in listed:
            fault("SHA256SUMS: %s listed twice" % n)
        listed[n] = digest
        if n not in files:
            fault("SHA256SUMS: lists %s, which is not in the zip" % n)
        elif hashlib.sha256(files[n]).hexdigest() != digest:
            fault("SHA256SUMS: %s does not match its checksum" % n)
    for n in files:
        if n != "SHA256SUMS" and n not in listed:
            fault("SHA256SUMS: no line for %s" % n)

    for n in SUBSYSTEM:
        if n in files:
            check_program(n, files[n], version, fault)
    check_text("README.zh-CN.txt", files["README.zh-CN.txt"], fault, bom=True)
    check_text("LICENSE.txt", files["LICENSE.txt"], fault, bom=False)
    if b"MIT License" not in files["LICENSE.txt"]:
        fault("LICENSE.txt: not the MIT licence")
    return fault


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("zip")
    ap.add_argument("--version")
    args = ap.parse_args()
    faults = verify(args.zip, args.version)
    for f in faults:
        print("verify-release: " + f, file=sys.stderr)
    if faults:
        print("verify-release: %s FAILED" % args.zip, file=sys.stderr)
        return 1
    print("verify-release: %s ok" % os.path.basename(args.zip))
    return 0


if __name__ == "__main__":
    sys.exit(main())
