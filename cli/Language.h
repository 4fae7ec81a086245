// The language velmora-cli speaks, and one text in each of its two languages.
#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

enum class Language { English, Chinese };
// Chinese for every Chinese UI language (primary language 0x04), else English.
Language LanguageOf(std::uint16_t uiLanguage);

// One text in both languages, as UTF-8 literals.
struct Phrase {
  std::string_view english;
  std::string_view chinese;
  std::string_view In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};

}  // namespace cli
