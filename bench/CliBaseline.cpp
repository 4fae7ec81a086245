// The least a status can do, to time "velmora-cli status" against: open the
// Winlogon key in the 64-bit view, read one value, print one word. Built
// with the release flags by bench/cli-status.sh.
#include <windows.h>

int wmain() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                    0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return 2;
  }
  char value[16] = {};
  DWORD size = sizeof(value) - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueExA(key, "AutoAdminLogon", nullptr, &type,
                                   reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  const bool on = rc == ERROR_SUCCESS && type == REG_SZ && value[0] == '1' && value[1] == 0;
  const char* text = on ? "on\n" : "off\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(lstrlenA(text)), &written,
            nullptr);
  return on ? 0 : 1;
}
