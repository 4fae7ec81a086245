// The one reader of Winlogon's values: what stands, for status, check, on,
// off, --no-replace and the window's switch alike. A new Winlogon value is
// read here, added to WinlogonValues, and nowhere else.
#pragma once

#include "platform/Buffer.h"

#include <cstdint>

namespace autologon {

// The auto-logon values, as bits of WinlogonValues' sets.
enum WinlogonValue : unsigned {
  kAutoAdminLogon = 1u << 0,
  kDefaultUserName = 1u << 1,
  kDefaultDomainName = 1u << 2,
  kDefaultPassword = 1u << 3,
  kForceAutoLogon = 1u << 4,
  kAutoLogonCount = 1u << 5,
};
constexpr unsigned kAutoLogonValueCount = 6;
// Each value's name, bit i at index i.
extern const char* const AutoLogonValueNames[kAutoLogonValueCount];

// What the key holds in the 64-bit view, the one Winlogon reads. A value
// that is absent leaves its field at its default; one that is there but
// cannot be read, or not as Winlogon reads it (a name that is no string, a
// count that is no REG_DWORD), does too, and is named in unreadable.
struct WinlogonValues {
  // Values that could not be read (bits above); when the key itself could
  // not be opened for another reason than its absence, all of them.
  unsigned unreadable = 0;
  // The text "1" or the number 1, as Winlogon reads it.
  bool autoAdminLogon = false;
  bool hasUserName = false;
  platform::Buffer<char16_t> userName;
  bool hasDomainName = false;
  platform::Buffer<char16_t> domainName;
  bool forceAutoLogon = false;  // the text "1"
  bool hasAutoLogonCount = false;
  std::uint32_t autoLogonCount = 0;
  // A clear-text "DefaultPassword" value is there (its data is never read).
  bool clearTextPassword = false;
  // A logon notice under Winlogon: a caption or text that is not empty.
  bool legalNotice = false;
  // Some auto-logon value sits in the 32-bit view, where Winlogon never
  // looks, or cannot be read there.
  bool wow6432Node = false;
  // The key's last write time, a FILETIME (UTC), from the same handle.
  bool hasWinlogonChangedAt = false;
  std::uint64_t winlogonChangedAt = 0;
};

// Reads every field; writes nothing.
void ReadWinlogonValues(WinlogonValues* values);

}  // namespace autologon
