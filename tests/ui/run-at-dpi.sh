#!/usr/bin/env bash
# run-at-dpi.sh WINE_RUN PREFIX DPI PROGRAM [ARGS...]
# Runs PROGRAM in a prefix of its own whose display reports DPI.
set -euo pipefail
wine_run=$1 prefix=$2 dpi=$3
shift 3
"$wine_run" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
  /d "$dpi" /f >/dev/null
"$(dirname "$0")/unmanage-windows.sh" "$wine_run" "$prefix"
# Wine reads LogPixels when its server starts.
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
rc=0
VELMORA_EXPECT_DPI=$dpi "$wine_run" "$prefix" "$@" || rc=$?
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
exit "$rc"
