#!/usr/bin/env bash
# check-imports.sh OBJDUMP PROGRAM...
# Every DLL a shipped program imports must come with Windows: nothing may be
# needed beside the .exe (a stray C++ runtime use brings libgcc_s or
# libstdc++ in).
set -euo pipefail
objdump=$1
shift
allowed='^(advapi32|comctl32|gdi32|kernel32|msvcrt|netapi32|shell32|user32|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
rc=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "$exe: no imports found" >&2; rc=1; continue; }
  while read -r dll; do
    if [[ ! $dll =~ $allowed ]]; then
      echo "$exe imports $dll, which Windows does not ship" >&2
      rc=1
    fi
  done <<<"$dlls"
  # Looked up at run time: imported, it would stop the program from starting
  # on a Windows 7 without it.
  if grep -qw SetDefaultDllDirectories <<<"$("$objdump" -p "$exe")"; then
    echo "$exe imports SetDefaultDllDirectories, which Windows 7 may lack" >&2
    rc=1
  fi
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit "$rc"
