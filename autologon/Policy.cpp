// Policies that stop or may stop auto-logon, read from the machine.
#include "Policy.h"

#include "platform/Platform.h"
#include "registry/Registry.h"

#include <cstddef>
#include <string_view>

namespace autologon {

const char EasPoliciesSubKey[] = "SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies";
#define VELMORA_PASSWORD_PROVIDER "{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}"
const char PasswordProviderSubKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential Providers\\"
    VELMORA_PASSWORD_PROVIDER;
const char16_t PasswordProviderClsid[] = u"" VELMORA_PASSWORD_PROVIDER;
#undef VELMORA_PASSWORD_PROVIDER
const char PasswordLessDeviceSubKey[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\PasswordLess\\Device";

namespace {

constexpr registry::KeyName kPolicySystemKey =
    registry::MachineKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One entry of a comma-separated list, blanks around it dropped.
std::u16string_view Trimmed(std::u16string_view entry) {
  while (!entry.empty() && IsBlank(entry.front())) entry.remove_prefix(1);
  while (!entry.empty() && IsBlank(entry.back())) entry.remove_suffix(1);
  return entry;
}

// The policy lists CLSIDs separated by commas; a REG_MULTI_SZ written by
// hand may separate them by NULs as well.
bool ListsClsid(std::u16string_view list, std::u16string_view clsid) {
  while (!list.empty()) {
    std::size_t end = 0;
    while (end < list.size() && list[end] != u',' && list[end] != u'\0') ++end;
    if (platform::EqualNoCase(Trimmed(std::u16string_view(list.data(), end)), clsid)) return true;
    list.remove_prefix(end < list.size() ? end + 1 : end);
  }
  return false;
}

}  // namespace

bool PolicyLegalNotice() {
  registry::Key key;
  return key.Open(kPolicySystemKey) == platform::kErrorSuccess && HoldsLogonNotice(key);
}

bool EasPolicyStopsAutoLogon() {
  return registry::HoldsValues(registry::MachineKey(EasPoliciesSubKey));
}

bool PasswordSignInDisabled() {
  std::uint32_t disabled = 0;
  if (registry::ReadNumber(registry::MachineKey(PasswordProviderSubKey), "Disabled", &disabled) &&
      disabled == 1) {
    return true;
  }
  std::uint32_t type = 0;
  platform::Buffer<char16_t> excluded;
  return registry::ReadString(kPolicySystemKey, u"ExcludedCredentialProviders", &type,
                              &excluded) &&
         ListsClsid(excluded.view(), PasswordProviderClsid);
}

bool PasswordlessSignInRequired() {
  std::uint32_t version = 0;
  return registry::ReadNumber(registry::MachineKey(PasswordLessDeviceSubKey),
                              "DevicePasswordLessBuildVersion", &version) &&
         version == 2;
}

bool LegalNoticeStopsAutoLogon(const WinlogonValues& winlogon) {
  return winlogon.winlogonNotice || PolicyLegalNotice();
}

bool PolicyStopsAutoLogon() { return EasPolicyStopsAutoLogon() || PasswordSignInDisabled(); }

}  // namespace autologon
