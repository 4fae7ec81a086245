// Whether the machine already holds the auto-logon a caller wants: the one
// comparison "as asked" that "velmora-cli check" answers, and that lets
// "on" and "off" write nothing when nothing differs. Reads only.
#pragma once

#include "autologon/AutoLogonState.h"
#include "platform/Buffer.h"

#include <cstdint>
#include <string_view>

namespace autologon {

// What "on NAME [--after-logoff] [--count N]" and "check" with the same
// words ask for.
struct AsAsked {
  std::u16string_view userName;
  bool afterLogoff = false;
  std::uint32_t logonCount = 0;  // 0: no count
};

// What differs from it, in the order check lists them. A value that cannot
// be read differs from any wish.
enum Difference : unsigned {
  kSameAccount = 0,
  kAutoAdminLogonDiffers = 1u << 0,
  kUserNameDiffers = 1u << 1,    // names compare as Windows compares them
  kDomainNameDiffers = 1u << 2,  // ".", none and this computer's name are one
  kForceAutoLogonDiffers = 1u << 3,
  kAutoLogonCountDiffers = 1u << 4,
  kPasswordStoredDiffers = 1u << 5,
  kClearTextPasswordDiffers = 1u << 6,
  kWow6432NodeDiffers = 1u << 7,
};
unsigned DifferencesFrom(const WinlogonValues& now, Known passwordStored, const AsAsked& asked);
// The account part alone: the name, and the domain when the user name gives
// one ("DOMAIN\name", ".\name"); a plain name or name@domain leaves the
// domain as it stands.
unsigned AccountDifferences(std::u16string_view userName, const WinlogonValues& now);

// Whether the stored secret holds this password (its first line, as
// switching on stores it). Compared in memory, without a logon attempt;
// the copy is wiped before this returns. Unknown when it cannot be read.
Known StoredSecretEquals(std::u16string_view password);

}  // namespace autologon
