// Reads back what landed in the real registry, with the raw Win32 calls, so
// that the checks do not go through the code under test.
#pragma once

#include "support/Winlogon.h"

#include <windows.h>

#include <optional>
#include <string>

namespace wine_test {

using testing_support::kWinlogon;
// The values the tool writes under Winlogon.
constexpr const char* kOurValues[] = {"AutoAdminLogon", "DefaultUserName", "DefaultPassword",
                                      "ForceAutoLogon", "DefaultDomainName", "AutoLogonCount",
                                      "LegalNoticeCaption", "LegalNoticeText"};

// Whether this runs under Wine (a real Windows runs this program too, in
// the Windows lane): what holds only under Wine is skipped there by name.
inline bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct StoredValue {
  DWORD type = 0;
  std::string data;  // exactly the bytes stored
};

std::optional<StoredValue> Query(HKEY root, const char* subKey, const char* name,
                                 REGSAM view = 0);
bool KeyExists(HKEY root, const char* subKey, REGSAM view = 0);
void DeleteTree(HKEY root, const char* subKey, REGSAM view = 0);
void SetString(HKEY root, const char* subKey, const char* name, const std::string& value,
               REGSAM view = 0);
// Deletes one value; a missing key or value is no error.
void DeleteValue(HKEY root, const char* subKey, const char* name, REGSAM view = 0);
// Deletes kOurValues from Winlogon in the 64-bit and the 32-bit view.
void DeleteOurValues();

}  // namespace wine_test
