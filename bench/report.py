#!/usr/bin/env python3
"""Turns the raw benchmark figures into one table: figure, goal, verdict."""
import argparse
import datetime
import os
import platform
import re
import statistics

WINDOWS_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll",
    "msvcrt.dll", "shell32.dll", "ole32.dll", "psapi.dll", "ntdll.dll",
    "comdlg32.dll", "uxtheme.dll",
}
# The switch lock: a boundary with its integrity label, its private namespace
# (made here, destroyed by its maker) and the mutex in it, each let go again.
LOCK_CALLS = {"CreateAdministratorsBoundary": 1, "AddHighIntegrityLabel": 1, "DeleteBoundary": 1,
              "CreateLockNamespace": 1, "DestroyLockNamespace": 1, "OpenLockMutex": 1,
              "WaitForLockMutex": 1, "ReleaseLockMutex": 1, "CloseLockMutex": 1}
# The record of each switch: the account that runs it, the session's user,
# and one event.
RECORD_CALLS = {"RunningAccountName": 1, "SessionUser": 1, "ReportSwitchEvent": 1}
# What one action must call, by the design of the core: every value write opens
# and closes its key; the password goes through one LSA policy handle.
DESIGN_CALLS = {
    # The switch lock; what stands, read under it (Winlogon in both views:
    # absent keys, their opens fail); the check (computer name, LogonUserW);
    # one open and close per value written or deleted (AutoAdminLogon "0",
    # both views' clear-text DefaultPassword, the other auto-logon values of
    # the 32-bit view, DefaultUserName, ForceAutoLogon when ticked,
    # AutoLogonCount, AutoAdminLogon "1"), one LSA policy, the reads of what
    # stops auto-logon in the policy keys; then the record: who runs it and
    # one event.
    "apply-ticked": {"RegCreateKey": 4, "RegSetValue": 4, "RegCloseKey": 6, "RegOpenKey": 15,
                     "RegDeleteValue": 2, "LsaOpen": 1, "LsaStoreSecret": 1, "LsaClose": 1,
                     "LogonUser": 1, "CloseToken": 1, "ComputerName": 1, **LOCK_CALLS,
                     **RECORD_CALLS},
    "apply-unticked": {"RegCreateKey": 3, "RegSetValue": 3, "RegCloseKey": 5, "RegOpenKey": 15,
                       "RegDeleteValue": 2, "LsaOpen": 1, "LsaStoreSecret": 1, "LsaClose": 1,
                       "LogonUser": 1, "CloseToken": 1, "ComputerName": 1, **LOCK_CALLS,
                       **RECORD_CALLS},
    # Cancel reads Winlogon under the lock too (both views), as every switch does.
    "cancel": {"RegCreateKey": 1, "RegSetValue": 1, "RegCloseKey": 3, "RegOpenKey": 10,
               "RegDeleteValue": 2, "LsaOpen": 1, "LsaDeleteSecret": 1, "LsaClose": 1,
               **LOCK_CALLS, **RECORD_CALLS},
}

# Guards, not goals: over one, something came in that should not have (a
# runtime linked by mistake, the other program's code). They never justify
# writing by hand what the toolchain or Windows gives.
# velmora-cli's is what it measured with the DSC resource, its JSON reader
# and --new-password, and the same room as before (bench/RESULTS.md).
GUARD_KIB = {"Velmora.exe": 56, "velmora-cli.exe": 166.5}


def sections_of(dump, file_size):
    """Each section's size and its share of the file (the headers and the
    512-byte alignment of each section make up the rest). .bss takes no room
    in the file."""
    sections = re.findall(r"^\s*\d+\s+(\.\w+)\s+([0-9a-f]{8})", dump, re.M)
    return ", ".join(
        f"{n} {int(s, 16)}" + ("" if n == ".bss" else f" ({int(s, 16) / file_size:.0%})")
        for n, s in sections)


def read_pairs(path):
    rows = [line.strip().split(",") for line in open(path) if line.strip()]
    return rows


def paired(rows, a, b, column):
    xs = [float(r[column]) for r in rows if r[0] == a]
    ys = [float(r[column]) for r in rows if r[0] == b]
    n = min(len(xs), len(ys))
    xs, ys = xs[:n], ys[:n]
    ratios = [x / y for x, y in zip(xs, ys) if y > 0]
    return statistics.median(xs), statistics.median(ys), statistics.median(ratios), n


def main():
    ap = argparse.ArgumentParser()
    for name in ("exe", "objdump", "cli-exe", "cli-objdump", "startup", "startup-x64", "apply",
                 "calls", "wine", "emulator", "results"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()

    size = os.path.getsize(args.exe)
    dump = open(args.objdump).read()
    imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)})
    foreign = [d for d in imports if d not in WINDOWS_DLLS and not d.startswith("api-ms-win-")]
    section_text = sections_of(dump, size)
    cli_size = os.path.getsize(args.cli_exe)
    cli_dump = open(args.cli_objdump).read()
    cli_imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", cli_dump)})
    cli_foreign = [d for d in cli_imports
                   if d not in WINDOWS_DLLS and not d.startswith("api-ms-win-")]

    startup = read_pairs(args.startup)
    s_v, s_b, s_ratio, s_n = paired(startup, "TForm1", "VelmoraBaseline", 1)
    m_v, m_b, m_ratio, _ = paired(startup, "TForm1", "VelmoraBaseline", 2)
    x_v, x_b, x_ratio, x_n = paired(read_pairs(args.startup_x64), "TForm1", "VelmoraBaseline", 1)
    emulated = args.emulator != "none"
    apply_rows = read_pairs(args.apply)
    a_v, a_r, a_ratio, a_n = paired(apply_rows, "velmora", "raw", 1)

    counts = {}
    for action, op, n in read_pairs(args.calls):
        counts.setdefault(action, {})[op] = int(n)
    calls_ok = all({k: v for k, v in counts.get(a, {}).items() if k != "total"} == want
                   for a, want in DESIGN_CALLS.items())

    def verdict(ok):
        return "met" if ok else "MISSED"

    rows = [
        ("Velmora.exe size", f"{size} bytes ({size / 1024:.1f} KiB)",
         f"<= {GUARD_KIB['Velmora.exe']} KiB (a guard)",
         verdict(size <= GUARD_KIB["Velmora.exe"] * 1024)),
        ("Sections, their share of the file", section_text, "-", "-"),
        ("Imported DLLs", ", ".join(imports), "Windows' own only", verdict(not foreign)),
        ("velmora-cli.exe size", f"{cli_size} bytes ({cli_size / 1024:.1f} KiB)",
         f"<= {GUARD_KIB['velmora-cli.exe']} KiB (a guard)",
         verdict(cli_size <= GUARD_KIB["velmora-cli.exe"] * 1024)),
        ("velmora-cli.exe sections, their share of the file", sections_of(cli_dump, cli_size),
         "-", "-"),
        ("velmora-cli.exe imported DLLs", ", ".join(cli_imports), "Windows' own only",
         verdict(not cli_foreign)),
        ("Start-up to visible idle window, median",
         f"Velmora {s_v:.1f} ms, baseline {s_b:.1f} ms ({s_n} pairs)", "-", "-"),
        ("Start-up, median of pairwise ratios", f"{s_ratio:.3f}", "<= 1.15",
         verdict(s_ratio <= 1.15)),
        ("Start-up, the same sources built for x86-64"
         + (", which run without the emulator" if emulated else ""),
         f"Velmora {x_v:.1f} ms, baseline {x_b:.1f} ms, ratio {x_ratio:.3f} ({x_n} pairs)",
         "-", "reference only"),
        ("Peak working set, median",
         f"Velmora {m_v / 1024:.0f} KiB, baseline {m_b / 1024:.0f} KiB", "-", "-"),
        ("Peak working set, median of pairwise ratios", f"{m_ratio:.3f}", "<= 1.25",
         verdict(m_ratio <= 1.25)),
        ("One Apply, median", f"Velmora {a_v:.1f} us, raw calls {a_r:.1f} us ({a_n} pairs)",
         "-", "-"),
        ("One Apply, median of pairwise ratios", f"{a_ratio:.3f}", "<= 1.05",
         verdict(a_ratio <= 1.05)),
        ("Platform calls: Apply ticked / unticked / Cancel",
         " / ".join(str(counts.get(a, {}).get("total", "?")) for a in DESIGN_CALLS),
         "49 / 46 / 32 (the switch lock's nine, Winlogon read under it, the password check,"
         " one open and close per value, one LSA policy, the reads of what stops auto-logon,"
         " the record's three)", verdict(calls_ok)),
    ]
    header = "| figure | measured | goal | verdict |\n|---|---|---|---|\n"
    table = header + "".join(f"| {a} | {b} | {c} | {d} |\n" for a, b, c, d in rows)
    cpu = "unknown cpu"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    machine = (f"{platform.node()}, {cpu}, {os.cpu_count()} cores, "
               f"{platform.system()} {platform.release()}, {args.wine}")
    note = "Start-up and memory are measured under Wine.\n"
    if emulated:
        note = ("Start-up and memory are measured under Wine. This kernel runs no 32-bit "
                f"code, so Wine's 32-bit side ran under {args.emulator}. The emulator "
                "translates each piece of code the first time a process runs it. Both programs "
                "pay that for Wine's own start-up; Velmora pays it again for each kind of "
                "control, font and image it shows, many times what that costs natively. "
                "The x86-64 row shows the same comparison without the emulator.\n")
    text = (f"# Benchmark results\n\nDate: {datetime.date.today().isoformat()}  \n"
            f"Machine: {machine}\n\n{table}\n{note}")
    print(table)
    # Sections measured by hand (## headings) stay below the table.
    kept = ""
    if os.path.exists(args.results):
        old = open(args.results).read()
        if "\n## " in old:
            kept = "\n" + old[old.index("\n## ") + 1:]
    with open(args.results, "w") as f:
        f.write(text + kept)


if __name__ == "__main__":
    main()
