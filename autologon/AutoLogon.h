// The three things the tool does, apart from any window: offer the current
// user's name, switch automatic logon on, switch it off.
#pragma once

#include "platform/Buffer.h"

#include <string_view>

namespace autologon {

// The machine-wide key that Winlogon reads at start-up and log-off.
extern const char WinlogonKeyPath[];
// The LSA private data that holds the auto-logon password.
extern const char16_t DefaultPasswordSecretName[];

enum class AutoLogonStatus {
  EmptyUserName,       // nothing was done
  SwitchedOn,          // every write of switching on succeeded
  SwitchedOff,         // every write of switching off succeeded
  NeedsAdministrator,  // a write was refused for lack of rights
  SwitchOnFailed,
  SwitchOffFailed,
  UnsavableCharacter,  // a character the ANSI code page cannot hold; nothing written
};

// The status text in code page 936, as the program holds it. Its data() is
// also a C string.
std::string_view StatusText(AutoLogonStatus status);
// The same text in UTF-16, for the window; also NUL-terminated.
std::u16string_view StatusTextW(AutoLogonStatus status);

// The "UserName" environment variable, or empty when it is unset (or when
// memory runs out).
platform::Buffer<char> InitialUserName();
platform::Buffer<char16_t> InitialUserNameW();

// Texts are in the ANSI code page. The caller wipes its own password copy.
AutoLogonStatus ApplyAutoLogon(std::string_view userName, std::string_view password,
                               bool logOnAgainAfterLogOff);
// The window's UTF-16 fields, converted to the ANSI code page first; a
// character the code page cannot hold refuses the whole action.
AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff);
AutoLogonStatus CancelAutoLogon();

}  // namespace autologon
