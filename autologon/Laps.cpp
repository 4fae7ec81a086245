// Whether Windows LAPS or legacy LAPS manages the auto-logon account's password.
#include "Laps.h"

#include "platform/Buffer.h"
#include "platform/Platform.h"
#include "registry/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace autologon {

const char *const LapsPolicyRoots[4] = {
    "SOFTWARE\\Microsoft\\Policies\\LAPS", // CSP (Intune)
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\LAPS", // Group
                                                                    // Policy
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\LAPS\\Config",   // local
    "SOFTWARE\\Policies\\Microsoft Services\\AdmPwd", // legacy LAPS
};

namespace {

constexpr std::size_t kLegacyRoot = 3;

// No substr: its out-of-range throw would bring in the C++ library.
std::u16string_view Head(std::u16string_view text, std::size_t length) {
  return std::u16string_view(text.data(),
                             length < text.size() ? length : text.size());
}
std::u16string_view Tail(std::u16string_view text, std::size_t length) {
  return length < text.size()
             ? std::u16string_view(text.data() + text.size() - length, length)
             : text;
}

bool HoldsAnyValue(const char *root) {
  return registry::HoldsValues(registry::MachineKey(root));
}

std::uint32_t DwordOr(const char *root, const char *name,
                      std::uint32_t otherwise) {
  std::uint32_t value = 0;
  return registry::ReadNumber(registry::MachineKey(root), name, &value)
             ? value
             : otherwise;
}

bool NameIn(const char *root, const char16_t *name,
            platform::Buffer<char16_t> *text) {
  std::uint32_t type = 0;
  return registry::ReadString(registry::MachineKey(root), name, &type, text) &&
         type != platform::kRegMultiSz && !text->empty();
}

// The built-in Administrator of this computer: S-1-5-21-<computer>-500.
bool IsBuiltInAdministrator(std::u16string_view user) {
  platform::Buffer<char16_t> name;
  platform::LocalAccountRecord record;
  if (!name.Assign(user) || platform::ReadLocalAccount(name.c_str(), &record) !=
                                platform::kErrorSuccess) {
    return false;
  }
  const std::u16string_view sid = record.sid.view();
  constexpr std::u16string_view kDomainSids = u"S-1-5-21-";
  constexpr std::u16string_view kAdministrator = u"-500";
  return sid.size() > kDomainSids.size() + kAdministrator.size() &&
         Head(sid, kDomainSids.size()) == kDomainSids &&
         Tail(sid, kAdministrator.size()) == kAdministrator;
}

bool IsDigits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Automatic account management keeps the built-in Administrator (target 0)
// or an account of its own (target 1, the default) named by its setting,
// "WLapsAdmin" when unset; with a random name, up to 12 characters of that
// name and eight digits after them.
bool AutomaticAccountIs(const char *root, std::u16string_view user) {
  if (DwordOr(root, "AutomaticAccountManagementTarget", 1) == 0) {
    return IsBuiltInAdministrator(user);
  }
  platform::Buffer<char16_t> configured;
  const std::u16string_view name =
      NameIn(root, u"AutomaticAccountManagementNameOrPrefix", &configured)
          ? configured.view()
          : std::u16string_view(u"WLapsAdmin");
  if (DwordOr(root, "AutomaticAccountManagementRandomizeName", 0) != 1) {
    return platform::EqualNoCase(user, name);
  }
  constexpr std::size_t kPrefixLength = 12;
  constexpr std::size_t kDigits = 8;
  const std::u16string_view prefix = Head(name, kPrefixLength);
  return user.size() == prefix.size() + kDigits &&
         platform::EqualNoCase(Head(user, prefix.size()), prefix) &&
         IsDigits(Tail(user, kDigits));
}

// Builds before 26100 ignore the automatic account settings (the LAPS CSP
// gives them that applicability) and keep the named account.
bool AutomaticAccountManagementApplies() {
  constexpr std::uint32_t kFirstBuild = 26100;
  return platform::SystemBuildNumber() >= kFirstBuild;
}

} // namespace

bool LapsManages(std::u16string_view user) {
  if (user.empty())
    return false;
  for (std::size_t i = 0;
       i < sizeof LapsPolicyRoots / sizeof LapsPolicyRoots[0]; ++i) {
    const char *root = LapsPolicyRoots[i];
    if (!HoldsAnyValue(root))
      continue;
    platform::Buffer<char16_t> named;
    if (i == kLegacyRoot) {
      if (DwordOr(root, "AdmPwdEnabled", 0) != 1)
        return false;
      return NameIn(root, u"AdminAccountName", &named)
                 ? platform::EqualNoCase(user, named.view())
                 : IsBuiltInAdministrator(user);
    }
    // 1: Azure AD (Entra ID), 2: Active Directory; 0 and others: off.
    const std::uint32_t backup = DwordOr(root, "BackupDirectory", 0);
    if (backup != 1 && backup != 2)
      return false;
    if (DwordOr(root, "AutomaticAccountManagementEnabled", 0) == 1 &&
        AutomaticAccountManagementApplies()) {
      return AutomaticAccountIs(root, user);
    }
    return NameIn(root, u"AdministratorAccountName", &named)
               ? platform::EqualNoCase(user, named.view())
               : IsBuiltInAdministrator(user);
  }
  return false;
}

} // namespace autologon
