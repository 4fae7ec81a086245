// What a local account's record and the user rights say about its logon,
// read without a logon attempt (which would count towards its lockout).
#pragma once

#include "autologon/AutoLogonState.h"

namespace autologon {

// The account of this computer named user. Every fact stays Unknown unless
// Windows answers it definitely; exists is No only for "no such user", and
// then nothing else is asked.
void ReadAccountFacts(const char16_t* user, AccountFacts* facts);

}  // namespace autologon
