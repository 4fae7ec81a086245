// What velmora-cli reads of the stored password: whether it is there, and
// its text for the one logon that checks it or a comparison in memory. The
// window never reads it back.
#pragma once

#include "autologon/Known.h"
#include "platform/Buffer.h"
#include "platform/Platform.h"

namespace autologon {

// Whether it exists; its data is wiped in the platform layer as soon as its
// size is known. Not knowing (no rights) is not "absent".
Known PasswordSecretStored();
// Its text; the caller wipes it.
platform::Status ReadPasswordSecret(platform::Buffer<char16_t>* password);

}  // namespace autologon
