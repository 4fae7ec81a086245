// What velmora-cli reads of the stored password: whether it is there, and
// its text for the one logon that checks it or a comparison in memory. The
// window never reads it back.
#pragma once

#include "autologon/Known.h"
#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <string_view>

namespace autologon {

// Whether it exists; its data is wiped in the platform layer as soon as its
// size is known. Not knowing (no rights) is not "absent".
Known PasswordSecretStored();
// Its text; the caller wipes it.
platform::Status ReadPasswordSecret(platform::Buffer<char16_t>* password);

// Restart sign-on (ARSO) signs the last user on through auto-logon after an
// update and leaves its token, not a password, as this secret: a text that
// begins with "_TBAL_".
bool IsRestartSignOnToken(std::u16string_view secret);
// Whether the stored secret is that token, read and compared in memory and
// wiped at once; Unknown when it cannot be read.
Known SecretIsRestartSignOnToken();

}  // namespace autologon
