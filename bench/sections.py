#!/usr/bin/env python3
"""sections.py PROGRAM.exe PROGRAM.map [OBJDUMP]

Each section of a release program and its share of the file, split into our
code and the toolchain's (start-up code, import tables), then our code by
folder: with link-time optimisation the map names no source file, but each
function keeps its section, named after it, so its namespace says where it
comes from. Prints Markdown for bench/RESULTS.md.
"""
import collections
import os
import re
import runpy
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The map reader of the release check, so that both read a map alike.
MAP = runpy.run_path(os.path.join(HERE, "..", "tests", "package", "check-sections.py"))

# Namespace of a function, the folder it is written in.
FOLDERS = {"ui": "ui/", "autologon": "autologon/", "platform": "platform/",
           "registry": "registry/", "cli": "cli/"}
ENTRY = {"WinMain": "ui/", "wmain": "cli/"}


def file_sections(exe, objdump):
    """(name, size) of each section as the file holds it, from objdump -h."""
    dump = subprocess.run([objdump, "-h", exe], capture_output=True, text=True,
                          check=True).stdout
    return [(n, int(s, 16)) for n, s in re.findall(r"^\s*\d+\s+(\.\S+)\s+([0-9a-f]{8})", dump,
                                                  re.M)]


def folder_of(section):
    name = section.split("$", 1)[1] if "$" in section else ""
    if name in ENTRY:
        return ENTRY[name]
    # _ZN (a member or a namespace), _ZZN (a lambda or a local inside one).
    match = re.match(r"_ZZ?NK?(\d+)", name)
    if match:
        start = match.end()
        namespace = name[start:start + int(match.group(1))]
        if namespace in FOLDERS:
            return FOLDERS[namespace]
        if namespace == "_GLOBAL__N_1":
            return "unnamed namespaces (any folder)"
    return "the C++ library's templates"


def output_section(section):
    # .text$name and .rdata$zzz go into .text and .rdata; the file's
    # .eh_fram is the map's .eh_frame cut to eight characters.
    base = "." + section.split("$")[0].split(".")[1]
    return base[:8]


def main():
    exe, map_path = sys.argv[1:3]
    objdump = sys.argv[3] if len(sys.argv) > 3 else "i686-w64-mingw32-objdump"
    size = os.path.getsize(exe)
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    ours = collections.Counter()
    theirs = collections.Counter()
    text_by_folder = collections.Counter()
    for section, length, obj in MAP["kept_sections"](lines):
        out = output_section(section)
        if MAP["is_toolchain"](obj):
            theirs[out] += length
        else:
            ours[out] += length
            if out == ".text":
                text_by_folder[folder_of(section)] += length
    print(f"{os.path.basename(exe)}: {size} bytes\n")
    print("| section | bytes | share of the file | ours | the toolchain's |")
    print("|---|---|---|---|---|")
    shown = 0
    for name, length in file_sections(exe, objdump):
        if name == ".bss":
            continue  # takes no room in the file
        shown += length
        print(f"| {name} | {length} | {length / size:.1%} | {ours[name]} | {theirs[name]} |")
    print(f"| headers and alignment | {size - shown} | {(size - shown) / size:.1%} | - | - |")
    print("\n| our .text by folder | bytes | share of the file |")
    print("|---|---|---|")
    for folder, length in text_by_folder.most_common():
        print(f"| {folder} | {length} | {length / size:.1%} |")


if __name__ == "__main__":
    main()
