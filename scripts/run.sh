#!/usr/bin/env bash
# Builds Velmora.exe (windows-release) and opens it under Wine, in a prefix
# of its own under build/. With no X display it starts a virtual one, runs
# the program in Wine's own desktop, saves a screenshot, says how to watch
# it over VNC and keeps running until Ctrl+C.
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

# What Apply can show here: Wine stores no LSA secrets.
wine_note() {
  cat <<'EOF2'
Under Wine, Apply reports "提示：系统设置为自动登录执行失败！" and auto-logon
stays off: Wine's LSA store (LsaStorePrivateData) is a stub that always fails,
so the password cannot be stored, and a switch-on that could not store it is
rolled back (AutoAdminLogon = "0"). Cancel reports "提示：系统取消自动登录执行成功！".
On Windows, run as administrator, Apply succeeds; scripts/test.sh tests that
path through the in-memory platform.
EOF2
}

if [ -n "${DISPLAY:-}" ]; then
  wine_note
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
cat <<EOF2
To see and use the window live, serve that display over VNC (Debian package
x11vnc: apt-get install x11vnc), in another shell on this machine:
  x11vnc -display $display -localhost -nopw -forever
then point a VNC viewer at localhost:5900 (from another computer through
an SSH tunnel: ssh -L 5900:localhost:5900 this-machine).
EOF2
wine_note
echo "Press Ctrl+C to stop."
wait "$wine_pid" || true
