// Where the tests find Winlogon's values, in the in-memory platform and in
// Wine's registry alike: the physical paths under HKEY_LOCAL_MACHINE, 64-bit
// and 32-bit view, and the policy keys.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

constexpr const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const char kWinlogon32[] =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const char kPolicy[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Policies that stop or may stop auto-logon.
constexpr const char kEasPolicies[] = "SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies";
constexpr const char kPasswordProvider[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential Providers\\"
    "{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}";
constexpr const char kPasswordLess[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\PasswordLess\\Device";

// Where Assigned Access (kiosk mode) keeps its configuration, and Entra's
// preferred tenant policy.
constexpr const char kAssignedAccess[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration";
constexpr const char kAssignedAccessCsp[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessCsp";
constexpr const char kTenantPolicy[] =
    "SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication";
// What restart sign-on stores as the DefaultPassword secret.
constexpr const char16_t kRestartToken[] = u"_TBAL_{68EDDCF5-0AEB-4C28-A770-AF5302ECA3C9}";

// The bytes of a REG_SZ value: the text and its NUL.
inline std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// The bytes of a REG_DWORD value, little-endian.
inline std::string Dword(std::uint32_t n) {
  return {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
          static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
}

}  // namespace testing_support
