// Asking Windows whether a name and password log on, and what its answer
// means for auto-logon.
#pragma once

#include "platform/Platform.h"

#include <cstdint>

namespace autologon {

// LogonUserW, interactive, in domain; with a null domain (name@domain) a
// "wrong name or password" (1326) is asked once more in the domain
// "MicrosoftAccount", where a Microsoft account signs on to this computer,
// so such a name may cost two attempts. Gives the last answer; the token is
// closed.
platform::Status CheckLogon(const char16_t* user, const char16_t* domain,
                            const char16_t* password);

// Why a logon answer stops auto-logon, or None when it does not settle it:
// a blank password refused as an account restriction (1327) is not one, as
// the console may allow what LogonUserW refuses.
enum class LogonRefusal : unsigned char {
  None,
  WrongPassword,    // 1326
  Disabled,         // 1331
  Locked,           // 1909
  PasswordExpired,  // 1330, 1907 (must change)
  AccountExpired,   // 1793
  NotGranted,       // 1385
};
LogonRefusal RefusalOf(std::uint32_t answer);

}  // namespace autologon
