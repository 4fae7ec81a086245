// "velmora-cli check": how the machine differs from the auto-logon asked
// for. The names are part of the JSON a script reads: never renamed.
#pragma once

#include "autologon/AutoLogonState.h"
#include "autologon/WantedState.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// In the order check lists them; each named after the status key it reads.
enum class Property {
  AutoAdminLogon,     // not "1"
  UserName,           // DefaultUserName is not NAME's
  DomainName,         // DefaultDomainName is not NAME's domain
  ForceAutoLogon,     // not as --after-logoff asks
  AutoLogonCount,     // not the --count asked for (absent without it)
  PasswordStored,     // no secret stored, or it cannot be asked (administrator)
  Password,           // --with-password: the stored secret is another, or unreadable
  ClearTextPassword,  // a DefaultPassword value in the 64-bit view
  Wow6432Node,        // an auto-logon value in the 32-bit view
  Blockers,           // another of status's blockers stands
};
constexpr std::size_t kPropertyCount = 10;

std::string_view PropertyName(Property property);

// The same words as "on" takes, and the password when it is given.
struct Wanted : autologon::AsAsked {
  // --with-password: whether the stored secret equals the password given.
  bool comparePassword = false;
  autologon::Known passwordMatches = autologon::Known::Unknown;
};

// Fills the array; gives how many differ. None: the wanted state.
std::size_t DifferingProperties(const autologon::AutoLogonState& state, const Wanted& wanted,
                                Property (&differing)[kPropertyCount]);

}  // namespace cli
