// What velmora-cli says of a password nobody knows, in both languages:
// why a name cannot have one, a password piped as well, the account made,
// what a reset loses, and a failure after it. Each text without the
// program's prefix or a line end, for "on", "check" and "dsc" alike.
#pragma once

#include "autologon/NewPassword.h"
#include "cli/Output.h"

#include <string_view>

namespace cli {

// Ends "Nothing was changed."; gives the exit code: 4 for no such local
// account, else 2.
int WriteNewPasswordRefusal(autologon::NewPasswordRefusal refusal, std::u16string_view name,
                            Language language, Text* out);
void WritePipedAsWell(Language language, Text* out);
void WriteAccountMade(std::u16string_view name, Language language, Text* out);
void WriteDataLoss(Language language, Text* out);
void WritePasswordChanged(Language language, Text* out);

}  // namespace cli
