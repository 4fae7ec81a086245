#!/usr/bin/env python3
"""check-cxx-references.py NM LIBSTDCXX ARCHIVE...

A program linked as C takes nothing from the C++ library: linked as C, a
reference fails the link, but one that a flag or a static runtime satisfied
would pass it, and the link map names only the first object that made the
link take each member. This reads every object of our archives (NM with the
compiler's plugin, so that link-time optimisation's objects are read too) and
fails when one refers to a symbol that the C++ library (LIBSTDCXX, the compiler's libstdc++.a) defines. The library's std::__throw_* helpers
are left out: header-only code such as std::u16string_view::substr names
them for its range checks, which link-time optimisation drops where the
bounds are known, and a program linked as C has always carried such names
in its objects.
"""
import argparse
import re
import subprocess
import sys


THROW_HELPER = re.compile(r"^_+ZSt\d+__throw_")


def symbols(nm, path, defined):
    """{object: set of symbols} of an archive or object, as nm lists them."""
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run([nm, flag, path], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    found, current = {}, path
    for line in out.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            current = line[:-1]
            continue
        parts = line.split()
        if parts:
            found.setdefault(current, set()).add(parts[-1])
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("nm")
    ap.add_argument("libstdcxx")
    ap.add_argument("archives", nargs="+")
    args = ap.parse_args()
    library = set()
    for names in symbols(args.nm, args.libstdcxx, True).values():
        library |= names
    faults = []
    for archive in args.archives:
        for obj, undefined in symbols(args.nm, archive, False).items():
            taken = sorted(n for n in undefined & library if not THROW_HELPER.search(n))
            if taken:
                faults.append("%s (%s) refers to the C++ library: %s"
                              % (obj, archive, ", ".join(taken[:4])))
    for fault in faults:
        print("check-cxx-references: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("check-cxx-references: no object refers to the C++ library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
