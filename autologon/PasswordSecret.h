// The LSA private data "DefaultPassword", where Winlogon finds the
// auto-logon password, as a switch writes it: every call opens the policy,
// acts and closes it.
#pragma once

#include "platform/Platform.h"

#include <string_view>

namespace autologon {

// The name Winlogon reads the password under.
inline constexpr std::u16string_view kPasswordSecretName = u"DefaultPassword";

// Opens the LSA policy with the access asked for, hands it to act and
// closes it; the open's error when it could not be opened.
template <typename Act>
platform::Status WithLsaPolicy(std::uint32_t access, Act act) {
  platform::UniquePolicy policy;
  const platform::Status opened = platform::LsaOpen(access, policy.Put());
  return opened == platform::kErrorSuccess ? act(policy.Get()) : opened;
}

platform::Status StorePasswordSecret(std::u16string_view password);
// ERROR_FILE_NOT_FOUND when there was none.
platform::Status DeletePasswordSecret();

}  // namespace autologon
