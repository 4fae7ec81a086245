// "velmora-cli status --json": one object in pure ASCII for scripts.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Output.h"

#include <string_view>

namespace autologon {
struct LastStartUp;
}

namespace cli {

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);
// With lastStartUp, its key too, last.
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp = nullptr);

}  // namespace cli
