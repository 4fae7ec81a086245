#!/usr/bin/env bash
# unmanage-windows.sh WINE_RUN PREFIX
# No window manager runs on the test display, and Wine would wait two seconds
# for one each time it shows or hides a managed window. The window tests'
# prefixes keep their windows unmanaged; the end-to-end runs, inside Wine's
# virtual desktop, keep the default.
set -euo pipefail
"$1" "$2" 'C:\windows\syswow64\reg.exe' add 'HKCU\Software\Wine\X11 Driver' /v Managed \
  /t REG_SZ /d N /f >/dev/null
