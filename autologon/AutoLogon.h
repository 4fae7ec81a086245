// The three things the window does, apart from any window: offer the
// current user's name, switch automatic logon on, switch it off.
#pragma once

#include "autologon/Switch.h"
#include "platform/Buffer.h"

#include <string_view>

namespace autologon {

// The status's Chinese text in UTF-16, as the window shows it; its data()
// is also a C string.
std::u16string_view StatusTextW(AutoLogonStatus status);

// The user signed in to this program's session; the "UserName" environment
// variable when that cannot be asked or is empty; else empty.
platform::Buffer<char> InitialUserName();
platform::Buffer<char16_t> InitialUserNameW();

// Switches on as the window's Apply does (SwitchOn): an earlier
// "ForceAutoLogon" = "1" is left as it was when logOnAgainAfterLogOff is
// false. "\name" and "A\b\c" are refused as a wrong name. failure, when
// given, names the first failed step.
AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff, SwitchFailure* failure = nullptr);
// The same with texts in the ANSI code page.
AutoLogonStatus ApplyAutoLogon(std::string_view userName, std::string_view password,
                               bool logOnAgainAfterLogOff);
// Switches off as the window's Cancel does (SwitchOff).
AutoLogonStatus CancelAutoLogon(SwitchFailure* failure = nullptr);

}  // namespace autologon
