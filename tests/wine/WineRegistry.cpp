/*
 * Prepares, reads back and clears registry keys for the tests. The view flag is joined to the
 * access rights at each open, so the same path can reach either the 32-bit or the 64-bit key.
 * Handles are closed before returning and nothing is kept between calls. The setters and deleters
 * report no failure; it shows only in a later read.
 */
#include "WineRegistry.h"

#include <vector>

namespace wine_test {

std::optional<StoredValue> Query(HKEY root, const char* subKey, const char* name,
                                 REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::optional<StoredValue> result;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The extra byte keeps the buffer non-empty for a value of zero bytes; the result is cut to
    // size, so it never shows.
    std::vector<BYTE> data(size + 1);
    if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      result = StoredValue{type, std::string(reinterpret_cast<char*>(data.data()), size)};
    }
  }
  RegCloseKey(key);
  return result;
}

// Any failure to open counts as absent, denied access included.
bool KeyExists(HKEY root, const char* subKey, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DeleteTree(HKEY root, const char* subKey, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    // With a null subkey this empties the key but leaves the key itself, which RegDeleteKeyExA
    // then removes; that call fails on a key that still has subkeys.
    RegDeleteTreeA(key, nullptr);
    RegCloseKey(key);
  }
  RegDeleteKeyExA(root, subKey, view, 0);
}

void SetString(HKEY root, const char* subKey, const char* name, const std::string& value,
               REGSAM view) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, subKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void DeleteValue(HKEY root, const char* subKey, const char* name, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

void DeleteOurValues() {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const char* name : kOurValues) DeleteValue(HKEY_LOCAL_MACHINE, kWinlogon, name, view);
  }
}

}  // namespace wine_test
