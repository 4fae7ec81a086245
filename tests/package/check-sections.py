#!/usr/bin/env python3
"""check-sections.py PROGRAM.map [--forbid-object RE]... [--forbid-code RE]...

Reads the linker map of a shipped program and fails when the program carries
what it should not:

- unwind tables (.eh_frame) from our own code, which is built without
  exceptions: they refer to every function and keep the unused ones alive.
  Only the toolchain's start-up objects may bring theirs;
- any section from an object whose path matches a --forbid-object pattern
  (another program's own library), or such an object linked in at all, which
  brings its imports even when its code is dropped;
- code whose section name (with -ffunction-sections, .text$<mangled name>)
  matches a --forbid-code pattern.

The map lists what the linker dropped before what it kept; only the kept
part counts. Weight cannot creep back unseen, and no size is asserted.
"""
import argparse
import re
import sys

KEPT_HEADER = "Linker script and memory map"
# An input section: its name at the start of the line after one blank, then
# (on the same line or the next) address, size and the object it came from.
INPUT = re.compile(r"^ (\S+)(?:\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*))?$")
PLACED = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")


def kept_sections(lines):
    """Yields (section, size, object) for every input section kept."""
    try:
        start = lines.index(KEPT_HEADER)
    except ValueError:
        sys.exit("check-sections: no '%s' in the map" % KEPT_HEADER)
    pending = None
    for line in lines[start + 1:]:
        if pending is not None:
            placed = PLACED.match(line)
            if placed:
                yield pending, int(placed.group(1), 16), placed.group(2).strip()
            pending = None
            continue
        match = INPUT.match(line)
        if not match or match.group(1).startswith("*"):
            continue
        if match.group(2) is None:
            pending = match.group(1)
        else:
            yield match.group(1), int(match.group(2), 16), match.group(3).strip()


def members_loaded(lines):
    """Yields each archive member the link loaded: a loaded member brings its
    imports, whatever --gc-sections drops of its code."""
    try:
        start = lines.index("Archive member included to satisfy reference by file (symbol)")
    except ValueError:
        return
    for line in lines[start + 1:]:
        if line.startswith(("Discarded input sections", "Memory Configuration",
                            "Allocating common symbols")):
            return
        if line and not line[0].isspace():
            yield line.strip()


def is_toolchain(obj):
    # The compiler's and MinGW-w64's own objects and libraries live in the
    # system's folders; ours are relative to the build folder.
    return obj.startswith("/usr/") or obj.startswith("/lib")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("map")
    parser.add_argument("--forbid-object", action="append", default=[])
    parser.add_argument("--forbid-code", action="append", default=[])
    args = parser.parse_args()
    with open(args.map, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()

    faults = []
    seen = 0
    for section, size, obj in kept_sections(lines):
        seen += 1
        if size == 0:
            continue
        if section.startswith(".eh_frame") and not is_toolchain(obj):
            faults.append("unwind tables (%s, %d bytes) from %s" % (section, size, obj))
        for pattern in args.forbid_object:
            if re.search(pattern, obj):
                faults.append("%s (%d bytes) from %s, which this program never calls"
                              % (section, size, obj))
        if section.startswith(".text"):
            for pattern in args.forbid_code:
                if re.search(pattern, section):
                    faults.append("code %s (%d bytes) from %s, which this program never calls"
                                  % (section, size, obj))
    for member in members_loaded(lines):
        for pattern in args.forbid_object:
            if re.search(pattern, member):
                faults.append("%s is linked in (its imports with it), which this program never calls"
                              % member)
    if seen == 0:
        sys.exit("check-sections: %s lists no kept sections" % args.map)
    name = args.map.rsplit("/", 1)[-1]
    for fault in faults:
        print("check-sections: %s: %s" % (name, fault), file=sys.stderr)
    if faults:
        return 1
    print("check-sections: %s: no unwind tables of ours, nothing it never calls" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
