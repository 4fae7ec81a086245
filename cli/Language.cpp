// The language velmora-cli speaks.
#include "Language.h"

namespace cli {

Language LanguageOf(std::uint16_t uiLanguage) {
  constexpr std::uint16_t kLangChinese = 0x04;
  return (uiLanguage & 0x3ff) == kLangChinese ? Language::Chinese : Language::English;
}

}  // namespace cli
