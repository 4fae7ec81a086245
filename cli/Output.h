// What every part of velmora-cli needs to answer: its language and phrases
// (Language.h), its exit codes (ExitCode.h) and the text it builds (Text.h).
#pragma once

#include "ExitCode.h"
#include "Language.h"
#include "platform/Text.h"

namespace cli {
using platform::Text;
}  // namespace cli
