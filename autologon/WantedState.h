// Whether the machine already holds the auto-logon a caller wants: what
// "velmora-cli check" answers, and what lets "on" and "off" write nothing
// when nothing differs. Reads only.
#pragma once

#include "autologon/AutoLogonState.h"
#include "platform/Buffer.h"

#include <cstdint>
#include <string_view>

namespace autologon {

// The auto-logon values of the 64-bit view as they stand, and whether a
// clear-text password sits in either view.
struct InForce {
  // A value could not be read for a reason other than its absence.
  bool readFailed = false;
  bool autoAdminLogon = false;  // "1"
  bool hasUserName = false;
  platform::Buffer<char16_t> userName;
  bool hasDomainName = false;
  platform::Buffer<char16_t> domainName;
  bool forceAutoLogon = false;  // "1"
  bool hasAutoLogonCount = false;
  std::uint32_t autoLogonCount = 0;
  bool clearTextPassword = false;    // under Winlogon
  bool clearTextPassword32 = false;  // under WOW6432Node
  Known passwordStored = Known::Unknown;
};
void ReadInForce(InForce* now);

// What differs between the account a user name names (as "on" takes it)
// and the one Winlogon pairs: names compare without case, and "." and this
// computer's name are one domain. A plain name or name@domain leaves the
// domain as it is, so only its name can differ.
enum AccountDifference : unsigned {
  kSameAccount = 0,
  kUserNameDiffers = 1,
  kDomainNameDiffers = 2,
};
unsigned AccountDifferences(std::u16string_view userName, bool hasUserName,
                            std::u16string_view storedUser, bool hasDomainName,
                            std::u16string_view storedDomain);

// Whether the stored secret holds this password (its first line, as
// switching on stores it). Compared in memory, without a logon attempt;
// the copy is wiped before this returns. Unknown when it cannot be read.
Known StoredSecretEquals(std::u16string_view password);

}  // namespace autologon
