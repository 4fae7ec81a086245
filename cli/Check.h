// "velmora-cli check": how the machine differs from the auto-logon asked
// for. The names are part of the JSON a script reads: never renamed.
#pragma once

#include "autologon/AutoLogonState.h"
#include "autologon/Switch.h"

#include <cstddef>
#include <string_view>

namespace cli {

// The properties: Winlogon's values wanted as asked, in their table's
// order; "passwordStored" (no secret stored, or it cannot be asked) and,
// with --with-password, "password" (the stored secret is another, or
// unreadable); the values wanted absent; "wow6432Node" (an auto-logon value
// in the 32-bit view); "blockers" (another of status's blockers stands).
constexpr std::size_t kMaxProperties = autologon::kWinlogonValueCount + 4;
using Property = std::string_view;

// Fills the array; gives how many differ. None: the wanted state.
// passwordMatches: with --with-password, whether the stored secret is the
// password given; null without it.
std::size_t DifferingProperties(const autologon::AutoLogonState& state,
                                const autologon::SwitchOnRequest& asked,
                                const autologon::Known* passwordMatches,
                                Property (&differing)[kMaxProperties]);

}  // namespace cli
