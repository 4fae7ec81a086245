#!/usr/bin/env bash
# run-e2e.sh PREFIX DRIVER VELMORA SCENARIO RESULT_DIR [SCREENSHOT_PNG]
# Runs one end-to-end scenario: the driver starts Velmora.exe inside Wine's
# virtual desktop, with code page 936 and a UserName, and writes its verdict
# to a file (the desktop's explorer does not pass the exit code on).
set -uo pipefail
prefix=$1 driver=$2 velmora=$3 scenario=$4 results=$5 png=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -f "$velmora" ]; then
  echo "FAIL: $velmora is not built" >&2
  exit 1
fi
mkdir -p "$results"

# The prefix the other Wine tests use, made the same way on first use.
"$here/../../scripts/wine-run" "$prefix" 'C:\windows\syswow64\cmd.exe' /c exit 0 \
  >/dev/null 2>&1 || true

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# A scenario that needs another system language names it (e.g. C).
if [ -n "${VELMORA_E2E_LOCALE:-}" ]; then
  export LANG=$VELMORA_E2E_LOCALE LC_ALL=$VELMORA_E2E_LOCALE
fi
export UserName=${VELMORA_E2E_USER:-e2e-tester}

# A display of their own, when the caller runs other window tests beside.
[ -n "${VELMORA_E2E_DISPLAY:-}" ] && export DISPLAY=$VELMORA_E2E_DISPLAY
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:$((200 + RANDOM % 300))
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; true; }
trap cleanup EXIT

win() { printf 'Z:%s' "$(readlink -f "$1" | tr / '\\')"; }
result=$results/$scenario.txt
log=$results/$scenario.wine.log
bmp=$results/$scenario.bmp
rm -f "$result" "$bmp"
# Wine replaces UserName with the Unix user's name, so the driver hands it to
# the program it starts.
args=(--exe "$(win "$velmora")" --scenario "$scenario" --user-name "$UserName" --result "Z:$(readlink -f "$results" | tr / '\\')\\$scenario.txt")
[ -n "$png" ] && args+=(--screenshot "Z:$(readlink -f "$results" | tr / '\\')\\$scenario.bmp")

# Output to a file: Wine's helpers outlive the program and would hold a pipe.
timeout 300 wine explorer "/desktop=velmora-e2e-$scenario,1024x768" "$(win "$driver")" \
  "${args[@]}" </dev/null >"$log" 2>&1
rc=$?
# explorer may hand the program to a desktop that is already up and return.
for _ in $(seq 1 600); do
  grep -q '^RESULT: ' "$result" 2>/dev/null && break
  sleep 0.5
done

if [ ! -f "$result" ]; then
  echo "FAIL: the driver wrote no result (explorer exit $rc)" >&2
  cat "$log" >&2
  exit 1
fi
cat "$result"
if [ -n "$png" ] && [ -f "$bmp" ]; then
  convert "$bmp" -units PixelsPerInch -density 96 "$png" && echo "screenshot: $png"
fi
grep -q '^RESULT: PASS' "$result" || exit 1
# Run with WINEDEBUG=+eventlog, the switch's one event as Wine's trace of
# ReportEventW shows its strings: each part of VELMORA_E2E_EVENT (split at |)
# in one of them.
if [ -n "${VELMORA_E2E_EVENT:-}" ]; then
  python3 "$here/check-event-trace.py" "$log" "$VELMORA_E2E_EVENT"
fi
