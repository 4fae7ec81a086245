#include "Policy.h"

#include "AutoLogon.h"
#include "registry/Func_Reg.h"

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

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

constexpr platform::Key kLocalMachine = platform::Key{0x80000002u};
constexpr char kPolicySystemSubKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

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
    if (EqualNoCase(Trimmed(std::u16string_view(list.data(), end)), clsid)) return true;
    list.remove_prefix(end < list.size() ? end + 1 : end);
  }
  return false;
}

}  // namespace

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

platform::Status OpenMachineKey(const char* subKey, platform::UniqueKey* key) {
  return platform::OpenKey(kLocalMachine, subKey, platform::kKeyRead | platform::kKeyWow64_64Key,
                           key->Put());
}

bool ReadMachineString(const char* subKey, const char16_t* name, std::uint32_t* type,
                       platform::Buffer<char16_t>* text) {
  text->Clear();
  platform::UniqueKey key;
  if (OpenMachineKey(subKey, &key) != platform::kErrorSuccess) return false;
  platform::Buffer<char16_t> stored;
  if (platform::QueryValueW(key.Get(), name, type, &stored) != platform::kErrorSuccess) {
    return false;
  }
  if (*type == platform::kRegMultiSz) return text->Assign(stored.view());
  if (*type != platform::kRegSz && *type != platform::kRegExpandSz) return false;
  // A stored string keeps its NUL, and one written by hand may lack it.
  // (No substr: its out-of-range throw would bring in the C++ library.)
  const std::u16string_view whole = stored.view();
  const std::size_t nul = whole.find(u'\0');
  return text->Assign(std::u16string_view(whole.data(), nul < whole.size() ? nul : whole.size()));
}

bool ReadMachineDword(const char* subKey, const char* name, std::uint32_t* value) {
  platform::UniqueKey key;
  if (OpenMachineKey(subKey, &key) != platform::kErrorSuccess) return false;
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return platform::QueryValue(key.Get(), name, &type, &data) == platform::kErrorSuccess &&
         DwordOf(type, data.view(), value);
}

bool EasPolicyStopsAutoLogon() {
  platform::UniqueKey key;
  if (OpenMachineKey(EasPoliciesSubKey, &key) != platform::kErrorSuccess) return false;
  std::uint32_t values = 0;
  std::uint64_t written = 0;
  return platform::QueryKeyInfo(key.Get(), &values, &written) == platform::kErrorSuccess &&
         values > 0;
}

bool PasswordSignInDisabled() {
  std::uint32_t disabled = 0;
  if (ReadMachineDword(PasswordProviderSubKey, "Disabled", &disabled) && disabled == 1) return true;

  std::uint32_t type = 0;
  platform::Buffer<char16_t> excluded;
  return ReadMachineString(kPolicySystemSubKey, u"ExcludedCredentialProviders", &type,
                           &excluded) &&
         ListsClsid(excluded.view(), PasswordProviderClsid);
}

bool PasswordlessSignInRequired() {
  std::uint32_t version = 0;
  return ReadMachineDword(PasswordLessDeviceSubKey, "DevicePasswordLessBuildVersion",
                          &version) &&
         version == 2;
}

bool PolicyStopsAutoLogon() { return EasPolicyStopsAutoLogon() || PasswordSignInDisabled(); }

}  // namespace autologon
