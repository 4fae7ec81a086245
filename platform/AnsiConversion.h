// How a UTF-16 text is converted into the ANSI code page in force: which
// code page WideCharToMultiByte is named, with which flags, and whether it
// may be asked whether it substituted a character. Shared by the real
// platform and the in-memory one, which holds the call to the same rules.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint32_t kCpAcp = 0;
constexpr std::uint32_t kCpUtf8 = 65001;
constexpr std::uint32_t kWcNoBestFitChars = 0x00000400;
constexpr std::uint32_t kWcErrInvalidChars = 0x00000080;

struct AnsiConversion {
  std::uint32_t codePage;
  std::uint32_t flags;
  bool asksUsedDefault;  // lpUsedDefaultChar given
};

// WC_ERR_INVALID_CHARS is taken only with CP_UTF8 named as such, and
// CP_UTF8 takes no default character: where the ANSI code page is UTF-8
// ("Beta: use UTF-8"), CP_ACP with that flag is refused as invalid flags.
constexpr AnsiConversion AnsiConversionFor(std::uint32_t ansiCodePage) {
  return ansiCodePage == kCpUtf8 ? AnsiConversion{kCpUtf8, kWcErrInvalidChars, false}
                                 : AnsiConversion{kCpAcp, kWcNoBestFitChars, true};
}

}  // namespace platform
