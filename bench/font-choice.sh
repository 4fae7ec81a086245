#!/usr/bin/env bash
# The controls' font choice alone, in one locale: font_bench in fresh
# processes, the designed fonts unchecked and the chosen ones, in
# interleaved pairs; the median of the pairwise differences is its cost.
#   bench/font-choice.sh LOCALE [PAIRS]
# Needs the windows-release build (bench/run.sh makes it).
set -euo pipefail
locale=$1 pairs=${2:-25}
cd "$(dirname "$0")/.."
bench=$PWD/build/windows-release/bench/font_bench.exe
[ -f "$bench" ] || { echo "font_bench.exe was not built" >&2; exit 1; }
. bench/wine-session.sh
wine_session wineprefix-fonts

export LANG=$locale LC_ALL=$locale
run cmd /c exit >/dev/null 2>&1 || true   # make the prefix before timing anything
run "$bench" designed >/dev/null          # one unmeasured run of each warms Wine's caches
run "$bench" chosen >/dev/null
csv=$out/fonts-$locale.csv
: >"$csv"
for _ in $(seq 1 "$pairs"); do
  run "$bench" designed >>"$csv"
  run "$bench" chosen >>"$csv"
done
python3 - "$csv" "$locale" <<'PY'
import statistics, sys
rows = [l.strip().split(",") for l in open(sys.argv[1]) if l.strip()]
designed = [float(r[2]) for r in rows if r[0] == "designed"]
chosen = [float(r[2]) for r in rows if r[0] == "chosen"]
steps = sorted({r[1] for r in rows if r[0] == "chosen"})
diffs = sorted(c - d for c, d in zip(chosen, designed))
q = statistics.quantiles(diffs, n=4)
print(f"{sys.argv[2]}: {len(diffs)} pairs, fonts made and first used: designed {statistics.median(designed):.1f} ms, "
      f"chosen (step {','.join(steps)}) {statistics.median(chosen):.1f} ms, median difference "
      f"{statistics.median(diffs):+.1f} ms (quartiles {q[0]:+.1f} to {q[2]:+.1f})")
PY
