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

// Policies that stop or may stop auto-logon.
inline const std::string kEasPolicies = "SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies";
inline const std::string kPasswordProvider =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential Providers\\"
    "{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}";
inline const std::string kPasswordLess =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\PasswordLess\\Device";

// The bytes of a REG_SZ value: the text and its NUL.
inline std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

}  // namespace testing_support
