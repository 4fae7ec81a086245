// Policies that stop or may stop auto-logon, and the reads they share with
// the state reader: machine keys in the 64-bit view, strings in UTF-16.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string_view>

namespace autologon {

// Exchange ActiveSync password rules: any value under this key stops
// auto-logon (Windows 8.1 and later).
extern const char EasPoliciesSubKey[];
// The password credential provider's own key, where "Disabled" = 1 switches
// it off, and its CLSID, which the policy "Exclude credential providers"
// may list.
extern const char PasswordProviderSubKey[];
extern const char16_t PasswordProviderClsid[];
// Windows Hello required for Microsoft accounts when its build version is 2.
extern const char PasswordLessDeviceSubKey[];

// Names Windows compares without regard to case (CLSIDs, computer names):
// ASCII letters without case, every other character exactly.
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// Opens a key under HKEY_LOCAL_MACHINE for reading, in the 64-bit view.
platform::Status OpenMachineKey(const char* subKey, platform::UniqueKey* key);
// A string value (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ) of such a key in
// UTF-16, up to its first NUL for REG_SZ and REG_EXPAND_SZ; a REG_MULTI_SZ
// keeps its inner NULs. False when absent, of another type or unreadable.
bool ReadMachineString(const char* subKey, const char16_t* name, std::uint32_t* type,
                       platform::Buffer<char16_t>* text);
// A REG_DWORD of such a key.
bool ReadMachineDword(const char* subKey, const char* name, std::uint32_t* value);
// The number a value read as type and bytes holds, when it is a REG_DWORD.
// Inline: as a call of its own it makes the window larger than the loop does.
inline bool DwordOf(std::uint32_t type, std::string_view bytes, std::uint32_t* value) {
  if (type != platform::kRegDword || bytes.size() != 4) return false;
  // A REG_DWORD is stored little-endian.
  *value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) {
    *value = *value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  }
  return true;
}

// Any value under the EAS policies key.
bool EasPolicyStopsAutoLogon();
// The password credential provider is "Disabled" = 1, or listed in the
// policy "Exclude credential providers".
bool PasswordSignInDisabled();
// "DevicePasswordLessBuildVersion" = 2: a Microsoft account must sign in
// with Windows Hello, which may stop auto-logon.
bool PasswordlessSignInRequired();

}  // namespace autologon
