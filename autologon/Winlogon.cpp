// Winlogon's values, one row each, and the reader that follows the rows.
#include "Winlogon.h"

#include "MachineRegistry.h"
#include "platform/Platform.h"

namespace autologon {

constexpr WinlogonValueRow kWinlogonValues[kWinlogonValueCount] = {
    {"AutoAdminLogon", u"AutoAdminLogon", "autoAdminLogon", "autoAdminLogon", platform::kRegSz,
     WinlogonValue::AutoAdminLogon, ReadAs::TextOrNumberOne, WantedAs::Asked, true},
    {"DefaultUserName", u"DefaultUserName", "userName", "userName", platform::kRegSz,
     WinlogonValue::DefaultUserName, ReadAs::Name, WantedAs::Asked, true},
    {"DefaultDomainName", u"DefaultDomainName", "domainName", "domainName", platform::kRegSz,
     WinlogonValue::DefaultDomainName, ReadAs::Name, WantedAs::Asked, true},
    {"ForceAutoLogon", u"ForceAutoLogon", "forceAutoLogon", "forceAutoLogon", platform::kRegSz,
     WinlogonValue::ForceAutoLogon, ReadAs::TextOne, WantedAs::Asked, true},
    {"AutoLogonCount", u"AutoLogonCount", "autoLogonCount", "autoLogonCount", platform::kRegDword,
     WinlogonValue::AutoLogonCount, ReadAs::Count, WantedAs::Asked, true},
    {"DefaultPassword", u"DefaultPassword", "clearTextPassword", "clearTextPassword",
     platform::kRegSz, WinlogonValue::DefaultPassword, ReadAs::Presence, WantedAs::Absent, true},
};

namespace {

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kWinlogonValueCount; ++i) {
    if (IndexOf(kWinlogonValues[i].value) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "one row per value, in the order of the enumeration");

}  // namespace

#define VELMORA_WINLOGON "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
#define VELMORA_WINLOGON32 "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
const char kWinlogonSubKey[] = VELMORA_WINLOGON;
const char kWinlogonKeyPath[] = "HKEY_LOCAL_MACHINE\\" VELMORA_WINLOGON;
const char kWinlogon32SubKey[] = VELMORA_WINLOGON32;
const char kWinlogon32KeyPath[] = "HKEY_LOCAL_MACHINE\\" VELMORA_WINLOGON32;
#undef VELMORA_WINLOGON
#undef VELMORA_WINLOGON32

namespace {

bool IsString(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// One value as its row says Winlogon reads it.
void ReadValue(platform::Key key, const WinlogonValueRow& row, ValueRead* read) {
  std::uint32_t type = 0;
  if (row.readAs == ReadAs::Presence) {
    std::uint32_t bytes = 0;
    const platform::Status asked = platform::QueryValueSize(key, row.wideName, &type, &bytes);
    read->present = asked == platform::kErrorSuccess;
    read->unreadable = asked != platform::kErrorSuccess && asked != platform::kErrorFileNotFound;
    return;
  }
  platform::Buffer<char16_t> stored;
  const platform::Status got = platform::QueryValueW(key, row.wideName, &type, &stored);
  if (got != platform::kErrorSuccess) {
    read->unreadable = got != platform::kErrorFileNotFound;
    return;
  }
  const std::u16string_view text = UpToNul(stored.view());
  const std::string_view bytes(reinterpret_cast<const char*>(stored.c_str()),
                               stored.size() * sizeof(char16_t));
  std::uint32_t number = 0;
  switch (row.readAs) {
    case ReadAs::TextOne:
    case ReadAs::TextOrNumberOne:
      read->present = true;
      read->on = IsString(type) ? text == u"1"
                                : row.readAs == ReadAs::TextOrNumberOne &&
                                      DwordOf(type, bytes, &number) && number == 1;
      return;
    case ReadAs::Name:
      read->present = IsString(type) && read->text.Assign(text);
      break;
    case ReadAs::Count:
      read->present = DwordOf(type, bytes, &read->number);
      break;
    case ReadAs::Presence:
      return;
  }
  read->unreadable = !read->present;
}

// Notices may be set as REG_SZ or, by security templates, as REG_MULTI_SZ.
bool HoldsText(platform::Key key, const char16_t* name) {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> stored;
  return platform::QueryValueW(key, name, &type, &stored) == platform::kErrorSuccess &&
         (IsString(type) || type == platform::kRegMultiSz) && !stored.empty() &&
         stored.view()[0] != u'\0';
}

// Any auto-logon value in the 32-bit view, or one that cannot be read there.
bool AnyIn32BitView() {
  platform::UniqueKey key;
  const platform::Status opened = OpenMachineKey(kWinlogon32SubKey, &key);
  if (opened == platform::kErrorFileNotFound) return false;
  if (opened != platform::kErrorSuccess) return true;
  for (const WinlogonValueRow& row : kWinlogonValues) {
    if (!row.clearedFrom32BitView) continue;
    std::uint32_t type = 0;
    std::uint32_t bytes = 0;
    if (platform::QueryValueSize(key.Get(), row.wideName, &type, &bytes) !=
        platform::kErrorFileNotFound) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ReadWinlogonValues(WinlogonValues* values) {
  *values = WinlogonValues{};
  platform::UniqueKey key;
  const platform::Status opened = OpenMachineKey(kWinlogonSubKey, &key);
  if (opened == platform::kErrorSuccess) {
    for (const WinlogonValueRow& row : kWinlogonValues) {
      ReadValue(key.Get(), row, &(*values)[row.value]);
    }
    values->legalNotice =
        HoldsText(key.Get(), u"LegalNoticeCaption") || HoldsText(key.Get(), u"LegalNoticeText");
    std::uint32_t count = 0;
    values->hasWinlogonChangedAt =
        platform::QueryKeyInfo(key.Get(), &count, &values->winlogonChangedAt) ==
        platform::kErrorSuccess;
    if (!values->hasWinlogonChangedAt) values->winlogonChangedAt = 0;
  } else if (opened != platform::kErrorFileNotFound) {
    for (ValueRead& read : values->values) read.unreadable = true;
  }
  values->wow6432Node = AnyIn32BitView();
}

}  // namespace autologon
