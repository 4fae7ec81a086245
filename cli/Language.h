// The language velmora-cli speaks, and one text in each of its two languages
// (platform/Text.h).
#pragma once

#include "platform/Text.h"

#include <cstdint>

namespace cli {

using platform::Language;
using platform::Phrase;
// Chinese for every Chinese UI language (primary language 0x04), else English.
Language LanguageOf(std::uint16_t uiLanguage);

}  // namespace cli
