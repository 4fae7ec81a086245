#!/usr/bin/env bash
# Times "velmora-cli status" against bench/CliBaseline.cpp (open the Winlogon
# key, read one value, print a word), both release builds, in interleaved
# pairs under Wine, and prints the sizes of both shipped programs.
#   bench/cli-status.sh [PAIRS]
# Each run is a whole "wine PROGRAM" from the outside, Wine's own process
# start included: the figure is what a script calling the program waits.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-20}
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release --target Velmora velmora-cli >/dev/null

build=$PWD/build/windows-release
out=$PWD/build/bench-cli
mkdir -p "$out"
# The release build's own compiler and flags; linked as C, like the programs.
compiler() { sed -n "s/^set(CMAKE_$1_COMPILER \"\(.*\)\")$/\1/p" "$build"/CMakeFiles/*/CMake"$1"Compiler.cmake; }
cxx=$(compiler CXX)
cc=$(compiler C)
flags=$(sed -n 's/^CMAKE_CXX_FLAGS_MINSIZEREL:[A-Z]*=//p' "$build/CMakeCache.txt")
# shellcheck disable=SC2086
"$cxx" $flags -std=c++17 -ffunction-sections -fdata-sections -fno-exceptions -fno-rtti \
  -c bench/CliBaseline.cpp -o "$out/CliBaseline.obj"
"$cc" -static -static-libgcc -s -Wl,--gc-sections -municode "$out/CliBaseline.obj" \
  -ladvapi32 -o "$out/CliBaseline.exe"

prefix=$out/wineprefix
rm -rf "$prefix" "$prefix.lock"
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true' EXIT
scripts/wine-run "$prefix" cmd /c exit >/dev/null 2>&1 || true

python3 - "$prefix" "$pairs" "$build/cli/velmora-cli.exe" "$out/CliBaseline.exe" \
  "$build/ui/Velmora.exe" <<'PY'
import os, statistics, subprocess, sys, time
prefix, pairs, cli, base, gui = sys.argv[1], int(sys.argv[2]), *sys.argv[3:6]
env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=")
subprocess.run(["wineserver", "-p60"], env=env, check=False)
def once(args):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(["wine"] + args, env=env, stdin=subprocess.DEVNULL, stdout=sink,
                       stderr=sink, check=False)
        return (time.perf_counter() - start) * 1000
for args in ([cli, "status"], [base]):  # warm both once
    once(args)
cli_ms, base_ms, ratios = [], [], []
for i in range(pairs):
    order = [("cli", [cli, "status"]), ("base", [base])]
    if i % 2:
        order.reverse()
    got = {name: once(args) for name, args in order}
    cli_ms.append(got["cli"]); base_ms.append(got["base"])
    ratios.append(got["cli"] / got["base"])
print("| figure | measured |")
print("|---|---|")
print("| velmora-cli.exe size | %d bytes |" % os.path.getsize(cli))
print("| Velmora.exe size | %d bytes |" % os.path.getsize(gui))
print("| CliBaseline.exe size | %d bytes |" % os.path.getsize(base))
print("| status, median | velmora-cli %.1f ms, baseline %.1f ms (%d pairs) |"
      % (statistics.median(cli_ms), statistics.median(base_ms), pairs))
print("| status, median of pairwise ratios | %.3f |" % statistics.median(ratios))
PY
