#!/usr/bin/env python3
"""Checks a release zip: velmora-<version>-win32.zip, or the signed one,
velmora-<version>-win32-signed.zip.

  verify-release.py ZIP [--version VERSION]

It unpacks the zip into a temporary folder and checks what a user relies on:
exactly the expected files, sorted and with one fixed date; every line of
SHA256SUMS against the unpacked bytes, and a line for every other file;
Velmora.exe a 32-bit (PE32, i386) Windows GUI program, velmora-cli.exe the
same as a console program, both without a link time stamp and importing no
DLL that Windows lacks; the zip's version in their version records (the
numbers as MAJOR.MINOR.PATCH.0); the build record BUILDINFO.txt naming that
version, a full commit id and the zip's date, and its SHA-256 of each program
matching the program (for a signed one, the program without its signature);
a changelog entry for the version; the texts in Windows form. Programs carry
an Authenticode signature in the signed zip and only there. Prints each
fault and exits 1.
"""
import argparse
import hashlib
import io
import json
import os
import re
import struct
import sys
import tarfile
import tempfile
import time
import zipfile

REQUIRED = {"Velmora.exe", "velmora-cli.exe", "LICENSE.txt", "README.zh-CN.txt",
            "CHANGELOG.txt", "BUILDINFO.txt", "SHA256SUMS", "velmora.dsc.resource.json"}
MANIFEST_NAME = "velmora.dsc.resource.json"


def collection_name(version):
    """The Ansible collection's tarball, as ansible-galaxy names it."""
    return "velmora-autologon-%s.tar.gz" % version
SUBSYSTEM = {"Velmora.exe": (2, "GUI"), "velmora-cli.exe": (3, "console")}
# DLLs a runtime linked in would pull along; none ships with Windows.
FOREIGN_DLL = re.compile(r"^(libstdc\+\+|libgcc|libwinpthread|lib.*\.dll$)", re.I)


class Faults(list):
    def __call__(self, message):
        self.append(message)


def pe_headers(data):
    """(offset of the PE signature, of the optional header, of its data
    directories) in a PE file."""
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    return pe, opt, opt + (96 if magic == 0x10B else 112)


def signature_span(data):
    """(file offset, size) of the Authenticode signature; (0, 0) without one."""
    _, _, dirs = pe_headers(data)
    return struct.unpack_from("<II", data, dirs + 4 * 8)


def pe_checksum(data, field):
    """The PE header's checksum of data, the checksum field itself left out."""
    padded = bytes(data) + b"\0" * (len(data) % 2)
    words = struct.unpack_from("<%dH" % (len(padded) // 2), padded)
    total = sum(words) - words[field // 2] - words[field // 2 + 1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def without_signature(data):
    """The program as it was before it was signed: the signature cut off the
    end, its directory entry cleared, the checksum made again (as
    osslsigncode remove-signature does)."""
    offset, size = signature_span(data)
    if not offset:
        return data
    if offset + size != len(data):
        raise ValueError("the signature is not at the end of the file")
    _, opt, dirs = pe_headers(data)
    out = bytearray(data[:offset])
    struct.pack_into("<II", out, dirs + 4 * 8, 0, 0)
    struct.pack_into("<I", out, opt + 64, pe_checksum(out, opt + 64))
    return bytes(out)


def fixed_versions(data):
    """(file version, product version) of the version record's fixed part,
    each as four numbers, or None without one."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    fms, fls, pms, pls = struct.unpack_from("<IIII", data, at + 8)
    return ((fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF),
            (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF))


def pe_facts(data):
    """(machine, magic, subsystem, timestamp, imported DLL names) of a PE file."""
    pe, opt, dirs = pe_headers(data)
    machine, nsections, timestamp = struct.unpack_from("<HHI", data, pe + 4)
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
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
    # Windows shows the record's numbers: the three of the version and a 0.
    numbers = fixed_versions(data) if has_record else None
    if has_record and version and numbers:
        want = tuple(int(n) for n in version.split(".")) + (0,)
        for kind, got in zip(("FILEVERSION", "PRODUCTVERSION"), numbers):
            if got != want:
                fault("%s: %s %s in the version record, expected %s" % (
                    name, kind, ".".join(map(str, got)), ".".join(map(str, want))))
    elif has_record:
        fault("%s: no fixed part in the version record" % name)


def parse_record(text):
    """BUILDINFO.txt's fields: 'Key: value' lines, a field's further lines
    indented by a space. Gives {key: [value lines]}; a one-line field is a
    list of one."""
    fields, key = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and key:
            fields[key].append(line.strip().rstrip(","))
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = [value.strip()] if value.strip() else []
        elif line.strip():
            raise ValueError("line %r is not 'Key: value'" % line)
    return fields


def zip_date(epoch):
    # As pack-release.py dates the entries; a zip keeps even seconds.
    t = time.gmtime(max(epoch, 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)


def check_record(files, version, date, signed, fault):
    name = "BUILDINFO.txt"
    try:
        fields = parse_record(files[name].decode("ascii"))
    except (UnicodeDecodeError, ValueError) as e:
        fault("%s: not a build record (%s)" % (name, e))
        return

    def one(key):
        value = fields.get(key)
        if not value or len(value) != 1:
            fault("%s: no %s" % (name, key))
            return None
        return value[0]

    if one("Format") not in (None, "1.0"):
        fault("%s: Format %s, expected 1.0" % (name, fields["Format"][0]))
    if one("Source") not in (None, "velmora"):
        fault("%s: Source %s, expected velmora" % (name, fields["Source"][0]))
    v = one("Version")
    if v is not None and version and v != version:
        fault("%s: Version %s, the zip's is %s" % (name, v, version))
    commit = one("Git-Commit")
    if commit is not None and not re.fullmatch(r"[0-9a-f]{40}", commit):
        fault("%s: Git-Commit %r is not a full commit id" % (name, commit))
    epoch = one("Source-Date-Epoch")
    if epoch is not None:
        if not re.fullmatch(r"[0-9]+", epoch):
            fault("%s: Source-Date-Epoch %r is not a number of seconds" % (name, epoch))
        elif zip_date(int(epoch)) != date:
            fault("%s: Source-Date-Epoch %s is not the zip's date %s" % (name, epoch, date))
    depends = fields.get("Installed-Build-Depends")
    if not depends:
        fault("%s: no Installed-Build-Depends" % name)
    for line in depends or []:
        if not re.fullmatch(r"[a-z0-9][a-z0-9.+-]* \(= [A-Za-z0-9.+~:-]+\)", line):
            fault("%s: Installed-Build-Depends: malformed line %r" % (name, line))

    recorded = {}
    for line in fields.get("Checksums-Sha256") or []:
        m = re.fullmatch(r"([0-9a-f]{64}) ([0-9]+) (\S+)", line)
        if not m:
            fault("%s: Checksums-Sha256: malformed line %r" % (name, line))
            continue
        recorded[m.group(3)] = (m.group(1), int(m.group(2)))
    for n in sorted(SUBSYSTEM):
        if n not in files:
            continue
        if n not in recorded:
            fault("%s: no checksum for %s" % (name, n))
            continue
        data = files[n]
        if signed:
            try:
                data = without_signature(data)
            except (ValueError, struct.error) as e:
                fault("%s: cannot take the signature off (%s)" % (n, e))
                continue
        if (hashlib.sha256(data).hexdigest(), len(data)) != recorded[n]:
            fault("%s: %s does not match its build record%s" % (
                name, n, " (its signature taken off)" if signed else ""))
    for n in sorted(set(recorded) - set(SUBSYSTEM)):
        fault("%s: lists %s, which is not a program of the zip" % (name, n))


def check_signatures(files, signed, fault):
    for n in sorted(SUBSYSTEM):
        if n not in files:
            continue
        try:
            has = signature_span(files[n])[0] != 0
        except (ValueError, struct.error):
            continue  # check_program says why
        if signed and not has:
            fault("%s: not signed, in a signed zip" % n)
        elif has and not signed:
            fault("%s: carries a signature, but the zip is not named *-signed.zip" % n)


def check_changelog(data, version, fault):
    text = data.decode("utf-8", "replace")
    if version and not re.search(r"^## \[%s\]" % re.escape(version), text, re.M):
        fault("CHANGELOG.txt: no entry for %s (a heading '## [%s]')" % (version, version))


def check_text(name, data, fault, bom):
    if bom and not data.startswith(b"\xef\xbb\xbf"):
        fault("%s: no UTF-8 byte order mark" % name)
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        fault("%s: not UTF-8" % name)
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        fault("%s: line ends other than CRLF" % name)


def check_dsc_manifest(data, version, fault):
    """The DSC v3 resource manifest beside velmora-cli.exe: this version's,
    for velmora-cli (the schemas themselves are checked by the tests)."""
    try:
        manifest = json.loads(data.decode("utf-8"))
    except ValueError as error:
        fault("%s: not JSON: %s" % (MANIFEST_NAME, error))
        return
    if manifest.get("type") != "Velmora/AutoLogon" or manifest.get("version") != version:
        fault("%s: type %r version %r, expected Velmora/AutoLogon %s"
              % (MANIFEST_NAME, manifest.get("type"), manifest.get("version"), version))
    for method in ("get", "test", "set", "export"):
        if (manifest.get(method) or {}).get("executable") != "velmora-cli":
            fault("%s: %s does not run velmora-cli" % (MANIFEST_NAME, method))


def check_collection(name, data, version, fault):
    """The collection's tarball: this version's velmora.autologon, each file
    as its FILES.json lists it, every member dated alike."""
    try:
        with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
            members = {m.name: m for m in tar.getmembers()}
            read = {n: tar.extractfile(m).read() for n, m in members.items() if m.isfile()}
    except (tarfile.TarError, OSError, EOFError) as error:
        fault("%s: not a gzip tarball: %s" % (name, error))
        return
    try:
        info = json.loads(read["MANIFEST.json"])["collection_info"]
        listed = json.loads(read["FILES.json"])["files"]
    except (KeyError, ValueError) as error:
        fault("%s: no collection MANIFEST.json and FILES.json: %s" % (name, error))
        return
    if (info.get("namespace"), info.get("name"), info.get("version")) != (
            "velmora", "autologon", version):
        fault("%s: holds %s.%s %s, expected velmora.autologon %s"
              % (name, info.get("namespace"), info.get("name"), info.get("version"), version))
    for entry in listed:
        if entry.get("ftype") != "file":
            continue
        got = read.get(entry["name"])
        if got is None or hashlib.sha256(got).hexdigest() != entry.get("chksum_sha256"):
            fault("%s: %s does not match FILES.json" % (name, entry["name"]))
    if "plugins/action/autologon.py" not in read:
        fault("%s: no action plugin" % name)
    if len({m.mtime for m in members.values()}) > 1:
        fault("%s: members carry different dates" % name)


def verify(path, version=None):
    fault = Faults()
    m = re.fullmatch(r"velmora-(\d+\.\d+\.\d+)-win32(-signed)?\.zip", os.path.basename(path))
    if not m:
        fault("zip name %r is not velmora-MAJOR.MINOR.PATCH-win32.zip (or -win32-signed.zip)"
              % os.path.basename(path))
    elif version and m.group(1) != version:
        fault("zip name says version %s, the build %s" % (m.group(1), version))
    version = version or (m.group(1) if m else None)
    signed = bool(m and m.group(2))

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
        required = REQUIRED | {collection_name(version)}
        missing = required - set(names)
        extra = set(names) - required
        if missing:
            fault("missing: %s" % ", ".join(sorted(missing)))
        if extra:
            fault("not expected: %s" % ", ".join(sorted(extra)))
        dates = {i.date_time for i in infos}
        if len(dates) > 1:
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
    check_signatures(files, signed, fault)
    check_record(files, version, dates.pop(), signed, fault)
    check_changelog(files["CHANGELOG.txt"], version, fault)
    check_dsc_manifest(files[MANIFEST_NAME], version, fault)
    check_collection(collection_name(version), files[collection_name(version)], version, fault)
    check_text("README.zh-CN.txt", files["README.zh-CN.txt"], fault, bom=True)
    check_text("LICENSE.txt", files["LICENSE.txt"], fault, bom=False)
    check_text("BUILDINFO.txt", files["BUILDINFO.txt"], fault, bom=False)
    check_text("CHANGELOG.txt", files["CHANGELOG.txt"], fault,
               bom=not files["CHANGELOG.txt"].isascii())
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
