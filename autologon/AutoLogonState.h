// What the next start-up will do with automatic logon, read from the registry
// without a window and without writing anything.
#pragma once

#include "platform/Buffer.h"

#include <cstdint>

namespace autologon {

struct AutoLogonState {
  // "AutoAdminLogon" is "1" in the 64-bit view, the one Winlogon reads.
  bool autoAdminLogon = false;
  bool hasUserName = false;
  platform::Buffer<char16_t> userName;
  bool hasDomainName = false;
  platform::Buffer<char16_t> domainName;
  bool forceAutoLogon = false;
  // "AutoLogonCount" as a REG_DWORD.
  bool hasAutoLogonCount = false;
  std::uint32_t autoLogonCount = 0;
  // A "DefaultPassword" registry value exists (the text itself is never read
  // into the state).
  bool clearTextPassword = false;
  // A logon notice under Winlogon or the policy key stops auto-logon.
  bool legalNotice = false;
  // Some auto-logon value sits in the 32-bit view, where Winlogon never looks.
  bool wow6432Node = false;
};

// Reads every field. Values that are absent, of another type, or that cannot
// be read leave their field at its default; nothing is created or written.
void ReadAutoLogonState(AutoLogonState* state);

// Winlogon's key as a 32-bit program sees it on 64-bit Windows, named by its
// physical path so that it reads as empty on 32-bit Windows, where there is
// no second view.
extern const char Winlogon32KeyPath[];

}  // namespace autologon
