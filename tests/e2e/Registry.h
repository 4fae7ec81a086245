// What landed in the registry, read back with raw Win32 calls, and what this
// Wine's LSA store answers.
#pragma once

#include "wine/WineRegistry.h"

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

std::optional<wine_test::StoredValue> Winlogon(const char* name, REGSAM view);
void Preset(const char* name, const std::string& value);
void ExpectSz(const char* name, const std::string& text);
void ExpectAbsent(const char* name);
void ExpectNothingIn32BitView();
void ExpectNothingWritten();
// No DefaultPassword value and no copy of the password, in the ANSI code
// page or UTF-16, under Winlogon (both views) or HKCU\Software.
void ExpectPasswordNowhere(const std::wstring& password);
// What this Wine answers when a program stores LSA private data decides which
// text switching on must show; a stub's failure is never success.
const wchar_t* ExpectedSwitchOnText();
// What "AutoAdminLogon" holds after Apply: on only where it reports
// success; a failed switch-on leaves it off.
std::string SwitchValue(const wchar_t* expected);
// A ticked box writes ForceAutoLogon after the password is stored: only a
// switch that got past the store writes it.
void ExpectForceAutoLogonWritten(const wchar_t* expected);

}  // namespace e2e
