# Sourced by the bench scripts: a fresh Wine prefix of their own under
# build/bench, a virtual display when there is none, both ended on exit,
# and run/winpath for programs in that prefix.
#   wine_session NAME
wine_session() {
  out=$PWD/build/bench
  mkdir -p "$out"
  prefix=$out/$1
  rm -rf "$prefix" "$prefix.lock"
  if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:$((200 + RANDOM % 100))
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
  fi
  trap wine_session_end EXIT
}

wine_session_end() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}

run() { scripts/wine-run "$prefix" "$@"; }
winpath() { WINEPREFIX=$prefix winepath -w "$1" 2>/dev/null; }
