#!/usr/bin/env bash
# Start-up to a visible idle window of two builds of Velmora.exe, in
# interleaved pairs under Wine, in one locale: what a change to the window
# costs. Both programs show the same window class, so runs pair by order.
#   bench/compare-startup.sh BEFORE.exe AFTER.exe LOCALE [PAIRS]
# Needs the windows-release build (bench/run.sh makes it).
set -euo pipefail
before=$(readlink -f "$1") after=$(readlink -f "$2") locale=$3 pairs=${4:-25}
cd "$(dirname "$0")/.."
build=$PWD/build/windows-release
. bench/wine-session.sh
wine_session wineprefix-compare

export LANG=$locale LC_ALL=$locale
run cmd /c exit >/dev/null 2>&1 || true   # make the prefix before timing anything
csv=$out/compare-$locale.csv
run "$build/bench/startup_bench.exe" "$pairs" "$(winpath "$after")" TForm1 \
  "$(winpath "$before")" TForm1 >"$csv"
python3 - "$csv" "$locale" <<'PY'
import statistics, sys
rows = [l.strip().split(",") for l in open(sys.argv[1]) if l.strip()]
after = [float(r[1]) for r in rows[0::2]]
before = [float(r[1]) for r in rows[1::2]]
ratios = sorted(a / b for a, b in zip(after, before))
q = statistics.quantiles(ratios, n=4)
print(f"{sys.argv[2]}: {len(ratios)} pairs, start-up median before {statistics.median(before):.1f} ms, "
      f"after {statistics.median(after):.1f} ms, median of pairwise ratios after/before "
      f"{statistics.median(ratios):.3f} (quartiles {q[0]:.3f} to {q[2]:.3f})")
PY
