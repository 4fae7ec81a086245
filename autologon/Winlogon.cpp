// The one reader of Winlogon's values, in both registry views.
#include "Winlogon.h"

#include "MachineRegistry.h"
#include "platform/Platform.h"

namespace autologon {

const char* const AutoLogonValueNames[kAutoLogonValueCount] = {
    "AutoAdminLogon", "DefaultUserName", "DefaultDomainName",
    "DefaultPassword", "ForceAutoLogon",  "AutoLogonCount"};

namespace {

constexpr char kWinlogonSubKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
// The 32-bit view by its physical name, read through the 64-bit view: on
// 32-bit Windows, which has no second view, it is absent.
constexpr char kWinlogon32SubKey[] =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

const char16_t* const kWideNames[kAutoLogonValueCount] = {
    u"AutoAdminLogon", u"DefaultUserName", u"DefaultDomainName",
    u"DefaultPassword", u"ForceAutoLogon",  u"AutoLogonCount"};

bool IsString(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

class Reader {
 public:
  Reader(platform::Key key, WinlogonValues* values) : key_(key), values_(values) {}

  // The value's type and data; false when absent or unreadable (then named).
  bool Read(WinlogonValue value, std::uint32_t* type, platform::Buffer<char16_t>* data) {
    const platform::Status read = platform::QueryValueW(key_, NameOf(value), type, data);
    if (read == platform::kErrorSuccess) return true;
    if (read != platform::kErrorFileNotFound) values_->unreadable |= value;
    return false;
  }

  // A name: a string up to its first NUL.
  bool Text(WinlogonValue value, platform::Buffer<char16_t>* text) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> stored;
    if (!Read(value, &type, &stored)) return false;
    if (IsString(type) && text->Assign(UpToNul(stored.view()))) return true;
    values_->unreadable |= value;
    return false;
  }

  // Winlogon's switches: the text "1"; anything else is off. AutoAdminLogon
  // is also on as the number 1, as Microsoft's kiosk guide writes it;
  // ForceAutoLogon is documented as text alone.
  bool IsOne(WinlogonValue value) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> stored;
    if (!Read(value, &type, &stored)) return false;
    if (IsString(type)) return UpToNul(stored.view()) == u"1";
    return value == kAutoAdminLogon && type == platform::kRegDword && stored.size() == 2 &&
           stored.view()[0] == 1 && stored.view()[1] == 0;
  }

  bool Count(std::uint32_t* count) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> stored;
    if (!Read(kAutoLogonCount, &type, &stored)) return false;
    if (type == platform::kRegDword && stored.size() == 2) {
      *count = std::uint32_t{stored.view()[0]} | std::uint32_t{stored.view()[1]} << 16;
      return true;
    }
    values_->unreadable |= kAutoLogonCount;
    return false;
  }

  // Whether the value is there, its data left where it is.
  bool Exists(WinlogonValue value) {
    std::uint32_t type = 0;
    std::uint32_t bytes = 0;
    const platform::Status asked = platform::QueryValueSize(key_, NameOf(value), &type, &bytes);
    if (asked != platform::kErrorSuccess && asked != platform::kErrorFileNotFound) {
      values_->unreadable |= value;
    }
    return asked == platform::kErrorSuccess;
  }

  // Notices may be set as REG_SZ or, by security templates, as REG_MULTI_SZ.
  bool HoldsText(const char16_t* name) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> stored;
    return platform::QueryValueW(key_, name, &type, &stored) == platform::kErrorSuccess &&
           (IsString(type) || type == platform::kRegMultiSz) && !stored.empty() &&
           stored.view()[0] != u'\0';
  }

 private:
  static const char16_t* NameOf(WinlogonValue value) {
    unsigned index = 0;
    while ((1u << index) != value) ++index;
    return kWideNames[index];
  }

  platform::Key key_;
  WinlogonValues* values_;
};

// Any auto-logon value in the 32-bit view, or one that cannot be read there.
bool AnyIn32BitView() {
  platform::UniqueKey key;
  const platform::Status opened = OpenMachineKey(kWinlogon32SubKey, &key);
  if (opened == platform::kErrorFileNotFound) return false;
  if (opened != platform::kErrorSuccess) return true;
  WinlogonValues seen;
  Reader reader(key.Get(), &seen);
  bool any = false;
  for (unsigned i = 0; i < kAutoLogonValueCount; ++i) {
    any = reader.Exists(static_cast<WinlogonValue>(1u << i)) || any;
  }
  return any || seen.unreadable != 0;
}

}  // namespace

void ReadWinlogonValues(WinlogonValues* values) {
  *values = WinlogonValues{};
  platform::UniqueKey key;
  const platform::Status opened = OpenMachineKey(kWinlogonSubKey, &key);
  if (opened == platform::kErrorSuccess) {
    Reader reader(key.Get(), values);
    values->autoAdminLogon = reader.IsOne(kAutoAdminLogon);
    values->hasUserName = reader.Text(kDefaultUserName, &values->userName);
    values->hasDomainName = reader.Text(kDefaultDomainName, &values->domainName);
    values->forceAutoLogon = reader.IsOne(kForceAutoLogon);
    values->hasAutoLogonCount = reader.Count(&values->autoLogonCount);
    values->clearTextPassword = reader.Exists(kDefaultPassword);
    values->legalNotice =
        reader.HoldsText(u"LegalNoticeCaption") || reader.HoldsText(u"LegalNoticeText");
    std::uint32_t count = 0;
    values->hasWinlogonChangedAt =
        platform::QueryKeyInfo(key.Get(), &count, &values->winlogonChangedAt) ==
        platform::kErrorSuccess;
    if (!values->hasWinlogonChangedAt) values->winlogonChangedAt = 0;
  } else if (opened != platform::kErrorFileNotFound) {
    values->unreadable = (1u << kAutoLogonValueCount) - 1;
  }
  values->wow6432Node = AnyIn32BitView();
}

}  // namespace autologon
