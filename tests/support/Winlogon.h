// Where the tests over the in-memory platform find Winlogon's values: the
// physical paths under HKEY_LOCAL_MACHINE, 64-bit and 32-bit view, and the
// policy key of the logon notice.
#pragma once

#include <string>

namespace testing_support {

inline const std::string kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline const std::string kWinlogon32 =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline const std::string kPolicy = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// The bytes of a REG_SZ value: the text and its NUL.
inline std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

}  // namespace testing_support
