// "velmora-cli status --json": one object in pure ASCII for scripts.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Output.h"

#include <string_view>

namespace cli {

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out);

}  // namespace cli
