#!/usr/bin/env bash
# Builds the presets and runs every test: the set-up's apt source logic, the
# release built twice and compared byte for byte, signed, and checked against
# a rebuild as a download would be, the native core under the
# sanitizers and its static analysis, the fuzzers for a fixed number of
# inputs, then the Windows build under Wine (a fresh prefix each run,
# windows on a virtual X display).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

cmake --preset native >/dev/null && cmake --build --preset native || exit 1
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz || exit 1
cmake --preset windows >/dev/null && cmake --build --preset windows || exit 1

prefixes=("$PWD/build/windows/wineprefix" "$PWD/build/windows/wineprefix-e2e")
for prefix in "${prefixes[@]}"; do rm -rf "$prefix" "$prefix.lock"; done

# Displays of our own, whatever the caller has: one for the window tests,
# one for the end-to-end runs, which go on beside them.
display=:$((90 + RANDOM % 100))
e2e_display=:$((190 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
Xvfb "$e2e_display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
e2e_xvfb=$!
e2e=""
e2e_log=build/windows/e2e.log
cleanup() {
  [ -n "$e2e" ] && kill "$e2e" 2>/dev/null
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  kill "$xvfb" "$e2e_xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display

rc=0
# The end-to-end runs drive the real program with keyboard and mouse in
# Wine's virtual desktop, one at a time, in a prefix of their own. They gate
# like the rest (a click waits for the control to take the press, and names
# the phase it lost), but spend most of their time waiting for Wine, so they
# run beside everything below.
VELMORA_E2E_DISPLAY=$e2e_display ctest --preset windows -L e2e >"$e2e_log" 2>&1 &
e2e=$!

# The set-up's backports entry, derived from sample apt sources.
bash scripts/test-backports-source.sh || rc=1
# The release: two builds of one commit in two folders must give the same
# bytes, and the zip must pass its check. On the zip it leaves: signing,
# and the check of a download against a rebuild of its commit (one build).
if bash scripts/check-reproducible.sh; then
  for zip in build/release-check/velmora-*-win32.zip; do
    bash scripts/test-sign-release.sh "$zip" || rc=1
    bash scripts/test-verify-download.sh "$zip" || rc=1
  done
else
  rc=1
fi
ctest --preset native -j2 || rc=1
ctest --preset fuzz -j2 || rc=1
ctest --preset windows -j2 -LE e2e || rc=1
wait "$e2e" || rc=1
e2e=""
echo "End-to-end runs (beside the tests above):"
cat "$e2e_log"
exit "$rc"
