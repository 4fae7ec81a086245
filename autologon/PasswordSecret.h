// The LSA private data "DefaultPassword", where Winlogon finds the
// auto-logon password, as a switch writes it: every call opens the policy,
// acts and closes it.
#pragma once

#include "platform/Platform.h"

#include <string_view>

namespace autologon {

// The name Winlogon reads the password under.
inline constexpr std::u16string_view kPasswordSecretName = u"DefaultPassword";

platform::Status StorePasswordSecret(std::u16string_view password);
// ERROR_FILE_NOT_FOUND when there was none.
platform::Status DeletePasswordSecret();

}  // namespace autologon
