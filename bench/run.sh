#!/usr/bin/env bash
# Builds in release mode and measures Velmora.exe against a minimal Win32
# window built in the same run with the same toolchain and flags. Prints one
# table and writes it to bench/RESULTS.md.
#   bench/run.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
# Single start-ups under Wine vary by 15% and more; 25 pairs keep the median
# of the ratios steady.
pairs=${1:-25}
bash scripts/install-deps.sh
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release
cmake --preset windows-x64-release >/dev/null
cmake --build --preset windows-x64-release
cmake --preset native >/dev/null
cmake --build --preset native --target call_counts startup_search

build=$PWD/build/windows-release
exe=$build/ui/Velmora.exe
[ -f "$exe" ] || { echo "Velmora.exe was not built" >&2; exit 1; }
. bench/wine-session.sh
wine_session wineprefix

run cmd /c exit >/dev/null 2>&1 || true   # make the prefix before timing anything
run "$build/bench/startup_bench.exe" "$pairs" \
  "$(winpath "$exe")" TForm1 \
  "$(winpath "$build/bench/velmora_baseline.exe")" VelmoraBaseline >"$out/startup.csv"
# The same pairs for the same sources built for x86-64: where the kernel runs
# no 32-bit code, this is the one start-up Wine gives without an emulator.
build64=$PWD/build/windows-x64-release
run "$build64/bench/startup_bench.exe" "$pairs" \
  "$(winpath "$build64/ui/Velmora.exe")" TForm1 \
  "$(winpath "$build64/bench/velmora_baseline.exe")" VelmoraBaseline >"$out/startup-x64.csv"
run "$build/bench/apply_bench.exe" "$pairs" 50 >"$out/apply.csv"
build/native/bench/call_counts >"$out/calls.csv"
build/native/bench/startup_search >"$out/startup-search.csv"
i686-w64-mingw32-objdump -h -p "$exe" >"$out/objdump.txt"
cli=$build/cli/velmora-cli.exe
i686-w64-mingw32-objdump -h -p "$cli" >"$out/cli-objdump.txt"

# Whether Wine's 32-bit side ran under qemu-user (see scripts/install-deps.sh).
emulator=none
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
  emulator=$("$(sed -n 's/^interpreter //p' /proc/sys/fs/binfmt_misc/qemu-i386)" --version | head -n1)
fi
python3 bench/report.py --exe "$exe" --objdump "$out/objdump.txt" \
  --cli-exe "$cli" --cli-objdump "$out/cli-objdump.txt" \
  --startup "$out/startup.csv" --startup-x64 "$out/startup-x64.csv" \
  --apply "$out/apply.csv" --calls "$out/calls.csv" \
  --wine "$(wine --version)" --emulator "$emulator" \
  --results bench/RESULTS.md
# Each section's share of each program, ours and the toolchain's, and our
# code by folder, from the release link maps (bench/RESULTS.md, "Sizes").
python3 bench/sections.py "$exe" "$build/ui/Velmora.map"
python3 bench/sections.py "$cli" "$build/cli/velmora-cli.map"
