#!/usr/bin/env bash
# Builds Velmora.exe and opens it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release
exe=build/windows-release/ui/Velmora.exe
if [ ! -f "$exe" ]; then
  echo "The window is not built yet: only the core was built." >&2
  exit 0
fi
exec wine "$exe"
