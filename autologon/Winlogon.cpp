// Winlogon's values, one row each, and the reader that follows the rows.
#include "Winlogon.h"

#include "platform/Platform.h"

namespace autologon {

namespace {

bool IsString(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// One value as its row says Winlogon reads it.
void ReadValue(const registry::Key& key, const WinlogonValueRow& row, ValueRead* read) {
  if (row.readAs == ReadAs::Presence) {
    const platform::Status asked = key.Find(row.wideName);
    read->present = asked == platform::kErrorSuccess;
    read->unreadable = asked != platform::kErrorSuccess && asked != platform::kErrorFileNotFound;
    return;
  }
  std::uint32_t type = 0;
  platform::Buffer<char16_t> stored;
  const platform::Status got = key.ReadStored(row.wideName, &type, &stored);
  if (got != platform::kErrorSuccess) {
    read->unreadable = got != platform::kErrorFileNotFound;
    return;
  }
  const std::u16string_view text = registry::UpToNul(stored.view());
  const std::string_view bytes(reinterpret_cast<const char*>(stored.c_str()),
                               stored.size() * sizeof(char16_t));
  std::uint32_t number = 0;
  switch (row.readAs) {
    case ReadAs::TextOne:
    case ReadAs::TextOrNumberOne:
      read->present = true;
      read->on = IsString(type) ? text == u"1"
                                : row.readAs == ReadAs::TextOrNumberOne &&
                                      registry::DwordOf(type, bytes, &number) && number == 1;
      return;
    case ReadAs::Name:
      read->present = IsString(type) && read->text.Assign(text);
      break;
    case ReadAs::Count:
      read->present = registry::DwordOf(type, bytes, &read->number);
      break;
    case ReadAs::Flag:
      read->present = registry::DwordOf(type, bytes, &read->number);
      read->on = read->present && read->number != 0;
      break;
    case ReadAs::Presence:
      return;
  }
  read->unreadable = !read->present;
}

// Any auto-logon value in the 32-bit view, or one that cannot be read there.
bool AnyIn32BitView() {
  registry::Key key;
  const platform::Status opened = key.Open(kWinlogon32Key);
  if (opened == platform::kErrorFileNotFound) return false;
  if (opened != platform::kErrorSuccess) return true;
  for (const WinlogonValueRow& row : kWinlogonValues) {
    if (!row.clearedFrom32BitView) continue;
    if (key.Find(row.wideName) != platform::kErrorFileNotFound) return true;
  }
  return false;
}

}  // namespace

bool HoldsLogonNotice(const registry::Key& key) {
  // Notices may be set as REG_SZ or, by security templates, as REG_MULTI_SZ.
  const auto holdsText = [&key](const char16_t* name) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> text;
    return key.ReadString(name, &type, &text) && !text.empty() && text.view()[0] != u'\0';
  };
  return holdsText(u"LegalNoticeCaption") || holdsText(u"LegalNoticeText");
}

void ReadWinlogonValues(WinlogonValues* values) {
  *values = WinlogonValues{};
  registry::Key key;
  const platform::Status opened = key.Open(kWinlogonKey);
  if (opened == platform::kErrorSuccess) {
    for (const WinlogonValueRow& row : kWinlogonValues) {
      ReadValue(key, row, &(*values)[row.value]);
    }
    values->winlogonNotice = HoldsLogonNotice(key);
    std::uint32_t count = 0;
    values->hasWinlogonChangedAt =
        key.Info(&count, &values->winlogonChangedAt) == platform::kErrorSuccess;
    if (!values->hasWinlogonChangedAt) values->winlogonChangedAt = 0;
  } else if (opened != platform::kErrorFileNotFound) {
    for (ValueRead& read : values->values) read.unreadable = true;
  }
  values->wow6432Node = AnyIn32BitView();
}

}  // namespace autologon
