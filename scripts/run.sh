#!/usr/bin/env bash
# Builds Velmora.exe (windows-release) and opens it under Wine, in a prefix
# of its own under build/. With no X display it starts a virtual one, runs
# the program in Wine's own desktop, saves a screenshot and keeps running
# until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release
exe=build/windows-release/ui/Velmora.exe
prefix=$PWD/build/run-wineprefix

# A Chinese locale: code page 936 as on a Chinese system, and Wine then
# finds a font for the Chinese texts.
if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
fi

# Make the prefix as the tests do (64-bit, no installer or crash dialogs).
scripts/wine-run "$prefix" cmd /c exit 0
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$exe"
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
wine_pid=
cleanup() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Without a window manager only Wine's own desktop draws frames and gives focus.
wine explorer /desktop=Velmora,800x600 "$exe" >/dev/null 2>&1 &
wine_pid=$!

shot=build/velmora-screenshot.png
# The window lives inside Wine's desktop, out of reach of X tools: wait until
# the screen holds more than the plain desktop, then let it finish painting.
shown=
for _ in $(seq 1 60); do
  sleep 2
  import -display "$display" -window root "$shot" 2>/dev/null || continue
  colours=$(convert "$shot" -format %k info: 2>/dev/null || echo 0)
  if [ "$colours" -gt 50 ]; then
    sleep 2
    import -display "$display" -window root "$shot" 2>/dev/null && shown=1
    break
  fi
done
if [ -n "$shown" ]; then
  echo "Velmora is running on the virtual display $display; screenshot: $PWD/$shot"
else
  echo "Velmora did not show within two minutes on $display" >&2
fi
echo "Press Ctrl+C to stop."
wait "$wine_pid" || true
