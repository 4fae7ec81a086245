#!/usr/bin/env bash
# Builds the presets while the test tools install, and runs every test: the
# Wine tests and the end-to-end runs in the background (a fresh prefix and a
# virtual X display each), beside the set-up's apt source logic, the release
# built twice and compared byte for byte, the native core under the
# sanitizers with its static analysis, and the fuzzers for a fixed number of
# inputs, and the release checked against a rebuild as a download would be;
# then the release signed.
set -uo pipefail
cd "$(dirname "$0")/.."
# What the builds need first; Wine, its display and the rest arrive while
# the presets build. A failed build still waits for apt: a package manager
# stopped halfway leaves the machine worse than it found it.
bash scripts/install-deps.sh --build || exit 1
mkdir -p build
install_log=build/install-deps.log
bash scripts/install-deps.sh >"$install_log" 2>&1 &
installing=$!
installed() { wait "$installing" || { cat "$install_log"; return 1; }; }

for preset in native fuzz windows; do
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" ||
    { installed; exit 1; }
done
installed || exit 1

prefixes=("$PWD"/build/windows/wineprefix{,-e2e,-cli1,-cli2,-fleet})
for prefix in "${prefixes[@]}" "$PWD"/build/windows/wineprefix-{pristine,dpi144}; do
  rm -rf "$prefix" "$prefix.lock"
done

# Displays of our own, whatever the caller has: one for the window tests,
# one for the end-to-end runs, which go on beside them.
display=:$((90 + RANDOM % 100))
e2e_display=:$((190 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
Xvfb "$e2e_display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
e2e_xvfb=$!
e2e=""
windows=""
e2e_log=build/windows/e2e.log
windows_log=build/windows/wine-tests.log
cleanup() {
  for job in $e2e $windows; do kill "$job" 2>/dev/null; done
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  kill "$xvfb" "$e2e_xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display

rc=0
# Two groups of Wine tests run in the background while the rest goes on:
# they spend much of their time waiting for Wine to start programs. The
# end-to-end runs drive the real program with keyboard and mouse in Wine's
# virtual desktop, one at a time, in a prefix and on a display of their own;
# they gate like the rest (a click waits for the control to take the press,
# and names the phase it lost). The other Wine tests use the main prefix and
# display, which nothing else here touches until they end, and velmora-cli's
# two prefixes; three at a time, since each mostly waits for Wine.
VELMORA_E2E_DISPLAY=$e2e_display ctest --preset windows -L e2e >"$e2e_log" 2>&1 &
e2e=$!
ctest --preset windows -j3 -LE e2e >"$windows_log" 2>&1 &
windows=$!

# The set-up's backports entry, derived from sample apt sources.
bash scripts/test-backports-source.sh || rc=1
# The release: two builds of one commit in two folders must give the same
# bytes, and the zip must pass its check.
reproducible=0
bash scripts/check-reproducible.sh || reproducible=1
ctest --preset native -j2 || rc=1
ctest --preset fuzz -j2 || rc=1
# The zip check-reproducible leaves, checked as a download would be against
# a rebuild of its commit (one build), then signed: its signed programs run
# in the main prefix, free once the Wine tests end.
zips=()
if [ "$reproducible" = 0 ]; then
  zips=(build/release-check/velmora-*-win32.zip)
else
  rc=1
fi
for zip in "${zips[@]}"; do
  bash scripts/test-verify-download.sh "$zip" || rc=1
done

wait "$windows" || rc=1
windows=""
for zip in "${zips[@]}"; do
  bash scripts/test-sign-release.sh "$zip" || rc=1
done
wait "$e2e" || rc=1
e2e=""
echo "End-to-end runs (in the background):"
cat "$e2e_log"
echo "Tests under Wine (in the background):"
cat "$windows_log"
exit "$rc"
