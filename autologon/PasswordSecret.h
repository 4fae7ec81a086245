// The LSA private data "DefaultPassword", where Winlogon finds the
// auto-logon password: every call opens the policy, acts and closes it.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <string_view>

namespace autologon {

// An answer Windows may withhold: the question needs rights the caller
// lacks, or cannot be asked.
enum class Known : unsigned char { Unknown, No, Yes };

// The secret's name, which Winlogon reads.
constexpr std::u16string_view kPasswordSecretName = u"DefaultPassword";

platform::Status StorePasswordSecret(std::u16string_view password);
// ERROR_FILE_NOT_FOUND when there was none.
platform::Status DeletePasswordSecret();
// Whether it exists; its data is wiped in the platform layer as soon as its
// size is known. Not knowing (no rights) is not "absent".
Known PasswordSecretStored();
// Its text, for the one logon that checks it or a comparison in memory;
// the caller wipes it.
platform::Status ReadPasswordSecret(platform::Buffer<char16_t>* password);

// Restart sign-on (ARSO) signs the last user on through auto-logon after an
// update and leaves its token, not a password, as this secret: a text that
// begins with "_TBAL_".
bool IsRestartSignOnToken(std::u16string_view secret);
// Whether the stored secret is that token, read and compared in memory and
// wiped at once; Unknown when it cannot be read.
Known SecretIsRestartSignOnToken();

}  // namespace autologon
