#!/usr/bin/env python3
"""Shows that verify-release.py rejects the faults it is there for.

  test-verify-release.py GOOD_ZIP

From one good release zip it writes faulty copies (a changed program with
stale checksums, a missing or extra file, a program for the wrong processor
or subsystem, a link time stamp, a runtime DLL import, no version record or
other numbers in it, unsorted entries, mixed dates, Unix line ends, a zip
name with another version; no build record, a record that does not match the
programs or the zip; no changelog entry for the version; a signature where
none belongs and none where one does) and expects the verifier to accept the
good one (also with another console velmora-cli.exe, and signed with a
stand-in signature) and refuse every other.
"""
import hashlib
import os
import re
import shutil
import struct
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
verify_release = __import__("verify-release")


def read(path):
    with zipfile.ZipFile(path) as z:
        return [[i.filename, z.read(i), i.date_time, i.external_attr] for i in z.infolist()]


def write(path, entries):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, date, attr in entries:
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 3
            info.external_attr = attr
            z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)


def entry(entries, name):
    return next(e for e in entries if e[0] == name)


def rerecord(entries):
    """BUILDINFO.txt's checksums made to match the programs."""
    record = next((e for e in entries if e[0] == "BUILDINFO.txt"), None)
    if record is None:
        return
    out, skipping = [], False
    for line in record[1].decode("ascii").split("\r\n"):
        if skipping and line.startswith(" "):
            continue
        skipping = line.startswith("Checksums-Sha256:")
        out.append(line)
        if skipping:
            out += [" %s %d %s" % (hashlib.sha256(d).hexdigest(), len(d), n)
                    for n, d, _, _ in sorted(entries) if n.endswith(".exe")]
    record[1] = "\r\n".join(out).encode("ascii")


def resum(entries, record=True):
    """SHA256SUMS, and unless told otherwise the build record, made to match."""
    if record:
        rerecord(entries)
    sums = "".join("%s  %s\n" % (hashlib.sha256(d).hexdigest(), n)
                   for n, d, _, _ in sorted(entries) if n != "SHA256SUMS")
    entry(entries, "SHA256SUMS")[1] = sums.encode("ascii")


def patch_pe(field_offset, fmt, value):
    """A fault in Velmora.exe's PE headers, checksums made to match."""
    def apply(entries):
        exe = entry(entries, "Velmora.exe")
        data = bytearray(exe[1])
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        struct.pack_into(fmt, data, pe + field_offset, value)
        exe[1] = bytes(data)
        resum(entries)
    return apply


def flip_byte(entries):
    exe = entry(entries, "Velmora.exe")
    data = bytearray(exe[1])
    data[len(data) // 2] ^= 0xFF
    exe[1] = bytes(data)


def flip_byte_past_record(entries):
    """A changed program with SHA256SUMS to match: only the record knows."""
    flip_byte(entries)
    resum(entries, record=False)


def edit_record(old, new):
    """A build record whose text has new in place of old (a regex)."""
    def apply(entries):
        record = entry(entries, "BUILDINFO.txt")
        text = record[1].decode("ascii")
        changed = re.sub(old, new, text, count=1, flags=re.M)
        assert changed != text, old
        record[1] = changed.encode("ascii")
        resum(entries, record=False)
    return apply


def later_epoch(entries):
    record = entry(entries, "BUILDINFO.txt")
    epoch = re.search(rb"^Source-Date-Epoch: (\d+)", record[1], re.M).group(1)
    edit_record(r"^Source-Date-Epoch: \d+", "Source-Date-Epoch: %d" % (int(epoch) + 86400))(
        entries)


def no_changelog_entry(entries):
    log = entry(entries, "CHANGELOG.txt")
    assert b"\n## [" in log[1]
    log[1] = log[1].replace(b"\n## [", b"\n## [0.0.0.")
    resum(entries)


def fixed_version_tweak(entries):
    """The version record's fixed part says MAJOR.MINOR.PATCH.1."""
    exe = entry(entries, "Velmora.exe")
    data = bytearray(exe[1])
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    assert at >= 0
    struct.pack_into("<H", data, at + 12, 1)
    exe[1] = bytes(data)
    resum(entries)


def stand_in_signature(data, tail=b"signature stand-in"):
    """The program with a blob in its certificate table, the way a signature
    is attached: at the end, 8-byte aligned, the checksum made again."""
    data = bytearray(data)
    data += b"\0" * (-len(data) % 8)
    _, opt, dirs = verify_release.pe_headers(data)
    blob = struct.pack("<IHH", 8 + len(tail), 0x0200, 0x0002) + tail
    blob += b"\0" * (-len(blob) % 8)
    struct.pack_into("<II", data, dirs + 4 * 8, len(data), len(blob))
    data += blob
    struct.pack_into("<I", data, opt + 64, verify_release.pe_checksum(data, opt + 64))
    return bytes(data)


def sign_stand_in(entries):
    """Both programs signed as a signed zip has them; the record unchanged."""
    for e in entries:
        if e[0].endswith(".exe"):
            e[1] = stand_in_signature(e[1])
    resum(entries, record=False)


def sign_one(entries):
    exe = entry(entries, "Velmora.exe")
    exe[1] = stand_in_signature(exe[1])
    resum(entries, record=False)


def sign_then_change(entries):
    """A signed zip whose program changed under the signature."""
    sign_stand_in(entries)
    exe = entry(entries, "Velmora.exe")
    data = bytearray(exe[1])
    data[len(data) // 2] ^= 0xFF
    exe[1] = bytes(data)
    resum(entries, record=False)


def unix_record(entries):
    record = entry(entries, "BUILDINFO.txt")
    record[1] = record[1].replace(b"\r\n", b"\n")
    resum(entries, record=False)


def import_runtime(entries):
    exe = entry(entries, "Velmora.exe")
    assert b"msvcrt.dll" in exe[1]
    exe[1] = exe[1].replace(b"msvcrt.dll", b"libgcc.dll")
    resum(entries)


def drop(name, fix_sums):
    def apply(entries):
        entries[:] = [e for e in entries if e[0] != name]
        if fix_sums:
            resum(entries)
    return apply


def add_notes(entries):
    entries.append(["notes.txt", b"hello\r\n", entries[0][2], entries[0][3]])
    entries.sort()
    resum(entries)


def no_version_record(entries):
    exe = entry(entries, "Velmora.exe")
    key = "VS_VERSION_INFO".encode("utf-16-le")
    assert key in exe[1]
    exe[1] = exe[1].replace(key, "VS_VERSION_INFX".encode("utf-16-le"))
    resum(entries)


def add_cli(subsystem):
    """A command-line companion made from Velmora.exe with the given subsystem."""
    def apply(entries):
        data = bytearray(entry(entries, "Velmora.exe")[1])
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        struct.pack_into("<H", data, pe + 24 + 68, subsystem)
        exe = entry(entries, "Velmora.exe")
        # A release that already carries the companion gets this one instead.
        entries[:] = [e for e in entries if e[0] != "velmora-cli.exe"]
        entries.append(["velmora-cli.exe", bytes(data), exe[2], exe[3]])
        entries.sort()
        resum(entries)
    return apply


def drop_collection(entries):
    entries[:] = [e for e in entries if not e[0].endswith(".tar.gz")]
    resum(entries)


def manifest_version(entries):
    manifest = entry(entries, "velmora.dsc.resource.json")
    manifest[1] = re.sub(rb'"version": "[^"]*"', b'"version": "9.9.9"', manifest[1])
    resum(entries)


def collection_file_changed(entries):
    """A file of the collection changed inside its tarball, FILES.json not."""
    import gzip
    import io
    import tarfile
    tarball = next(e for e in entries if e[0].endswith(".tar.gz"))
    out = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(tarball[1]), mode="r:gz") as tar, \
            tarfile.open(fileobj=out, mode="w") as copy:
        for member in tar.getmembers():
            data = tar.extractfile(member).read() if member.isfile() else None
            if member.name == "plugins/action/autologon.py":
                data += b"# changed\n"
                member.size = len(data)
            copy.addfile(member, io.BytesIO(data) if data is not None else None)
    tarball[1] = gzip.compress(out.getvalue(), mtime=0)
    resum(entries)


def drop_sum_line(entries):
    sums = entry(entries, "SHA256SUMS")
    sums[1] = b"".join(l for l in sums[1].splitlines(True) if b"LICENSE" not in l)


def unsort(entries):
    entries.reverse()


def other_date(entries):
    entries[0][2] = (2001, 1, 1, 0, 0, 0)


def unix_guide(entries):
    guide = entry(entries, "README.zh-CN.txt")
    guide[1] = guide[1].replace(b"\r\n", b"\n")
    resum(entries)


CASES = [
    # name, change to the entries, zip name (None: the good one's), the fault
    ("changed program, stale checksums", flip_byte, None, "does not match"),
    ("licence missing", drop("LICENSE.txt", True), None, "missing: LICENSE.txt"),
    ("checksums missing", drop("SHA256SUMS", False), None, "missing: SHA256SUMS"),
    ("extra file", add_notes, None, "not expected: notes.txt"),
    ("a file without a checksum line", drop_sum_line, None, "no line for LICENSE.txt"),
    ("console subsystem", patch_pe(24 + 68, "<H", 3), None, "subsystem 3"),
    ("x86-64 machine", patch_pe(4, "<H", 0x8664), None, "not PE32 i386"),
    ("link time stamp", patch_pe(8, "<I", 0x65000000), None, "time stamp"),
    ("imports a runtime DLL", import_runtime, None, "libgcc.dll"),
    ("no version record", no_version_record, None, "no version record"),
    ("companion built as a GUI program", add_cli(2), None, "velmora-cli.exe: subsystem 2"),
    ("entries not sorted", unsort, None, "not sorted"),
    ("mixed dates", other_date, None, "different dates"),
    ("guide with Unix line ends", unix_guide, None, "CRLF"),
    ("zip named for another version", lambda e: None, "velmora-9.9.9-win32.zip",
     "says version 9.9.9"),
    ("zip named for a two-part version", lambda e: None, "velmora-9.9-win32.zip",
     "MAJOR.MINOR.PATCH"),
    ("version record numbers with a fourth", fixed_version_tweak, None,
     "FILEVERSION {version}.1 in the version record, expected {version}.0"),
    ("companion missing", drop("velmora-cli.exe", True), None, "missing: velmora-cli.exe"),
    ("DSC manifest missing", drop("velmora.dsc.resource.json", True), None,
     "missing: velmora.dsc.resource.json"),
    ("DSC manifest of another version", manifest_version, None,
     "velmora.dsc.resource.json: type 'Velmora/AutoLogon' version '9.9.9'"),
    ("Ansible collection missing", drop_collection, None,
     "missing: velmora-autologon-{version}.tar.gz"),
    ("a collection file changed", collection_file_changed, None,
     "plugins/action/autologon.py does not match FILES.json"),
    ("build record missing", drop("BUILDINFO.txt", True), None, "missing: BUILDINFO.txt"),
    ("changelog missing", drop("CHANGELOG.txt", True), None, "missing: CHANGELOG.txt"),
    ("changelog without this version", no_changelog_entry, None, "no entry for {version}"),
    ("changed program, only the build record knows", flip_byte_past_record, None,
     "BUILDINFO.txt: Velmora.exe does not match its build record"),
    ("build record of another version", edit_record(r"^Version: .*$", "Version: 9.9.9"),
     None, "Version 9.9.9, the zip's is {version}"),
    ("build record with a short commit id",
     edit_record(r"^Git-Commit: ([0-9a-f]{7}).*$", r"Git-Commit: \1"), None,
     "not a full commit id"),
    ("build record of another date", later_epoch, None, "is not the zip's date"),
    ("build record without the tools",
     edit_record(r"^Installed-Build-Depends:(\r\n .*)*\r\n", ""), None,
     "no Installed-Build-Depends"),
    ("build record without the companion",
     edit_record(r"^ [0-9a-f]{64} \d+ velmora-cli\.exe\r\n", ""), None,
     "no checksum for velmora-cli.exe"),
    ("build record with Unix line ends", unix_record, None, "BUILDINFO.txt: line ends"),
    ("signed program in the unsigned zip", sign_one, None,
     "Velmora.exe: carries a signature"),
    ("unsigned programs in the signed zip", lambda e: None,
     "velmora-{version}-win32-signed.zip", "not signed, in a signed zip"),
    ("one program unsigned in the signed zip", sign_one,
     "velmora-{version}-win32-signed.zip", "velmora-cli.exe: not signed"),
    ("signed program changed under its signature", sign_then_change,
     "velmora-{version}-win32-signed.zip",
     "Velmora.exe does not match its build record (its signature taken off)"),
]


def main():
    good = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        version = os.path.basename(good)[len("velmora-"):-len("-win32.zip")]
        copy = os.path.join(tmp, os.path.basename(good))
        shutil.copy(good, copy)
        faults = verify_release.verify(copy, version)
        if faults:
            print("FAIL good zip refused: %s" % faults)
            failures += 1
        # The same with a console companion beside it.
        entries = read(good)
        add_cli(3)(entries)
        with_cli = os.path.join(tmp, "with-cli", os.path.basename(good))
        os.mkdir(os.path.dirname(with_cli))
        write(with_cli, entries)
        faults = verify_release.verify(with_cli, version)
        if faults:
            print("FAIL good zip with velmora-cli.exe refused: %s" % faults)
            failures += 1
        # Signed as a signed zip is: the record still holds the unsigned hashes.
        entries = read(good)
        sign_stand_in(entries)
        signed = os.path.join(tmp, "signed", os.path.basename(good)[:-4] + "-signed.zip")
        os.mkdir(os.path.dirname(signed))
        write(signed, entries)
        faults = verify_release.verify(signed, version)
        if faults:
            print("FAIL good zip, signed, refused: %s" % faults)
            failures += 1
        for label, change, name, expected in CASES:
            entries = read(good)
            change(entries)
            folder = os.path.join(tmp, label.replace(" ", "-").replace(",", ""))
            os.mkdir(folder)
            path = os.path.join(folder, (name or os.path.basename(good)).format(version=version))
            write(path, entries)
            faults = verify_release.verify(path, version)
            expected = expected.format(version=version)
            said = [f for f in faults if expected in f]
            if said:
                print("ok   %s: %s" % (label, said[0]))
            else:
                print("FAIL %s: %s" % (label, faults or "accepted"))
                failures += 1
    if failures:
        print("test-verify-release: %d case(s) FAILED" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
