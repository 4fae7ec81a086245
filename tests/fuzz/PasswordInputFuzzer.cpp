// velmora-cli's standard-input decoder on any bytes: a password or a
// refusal. A password never holds NUL, CR or LF; UTF-8 and BOM-marked UTF-16
// lines come back as the same characters; nothing after the first line
// changes the outcome.
#include "FuzzCheck.h"
#include "cli/PasswordInput.h"
#include "support/MemoryPlatform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Decoded {
  cli::InputError error;
  std::u16string password;
};

Decoded Decode(const std::string& bytes) {
  platform::Buffer<char16_t> password;
  const cli::InputError error = cli::DecodePasswordInput(bytes, &password);
  if (error != cli::InputError::None) FUZZ_CHECK(password.empty());
  return {error, std::u16string(password.view())};
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// Where the first line ends in the input, its line-end character included,
// found independently of the decoder; npos when it does not end.
std::size_t EndOfFirstLine(const std::string& bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    const bool little = at(0) == 0xFF;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const char16_t c = little ? static_cast<char16_t>(at(i) | at(i + 1) << 8)
                                : static_cast<char16_t>(at(i + 1) | at(i) << 8);
      if (IsLineEnd(c)) return i + 2;
    }
    return std::string::npos;
  }
  const std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::size_t end = bytes.find_first_of("\r\n", start);
  return end == std::string::npos ? end : end + 1;
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::memory::Reset();
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Any bytes: a password without NUL, CR or LF, within the limit.
  const Decoded decoded = Decode(input);
  if (decoded.error == cli::InputError::None) {
    for (char16_t c : decoded.password) FUZZ_CHECK(c != 0 && !IsLineEnd(c));
    FUZZ_CHECK(decoded.password.size() <= cli::kMaxPasswordBytes);
  }
  FUZZ_CHECK(decoded.error != cli::InputError::ReadFailed);

  // Nothing past the first line is used.
  const std::size_t end = EndOfFirstLine(input);
  if (end != std::string::npos) {
    std::string other = input.substr(0, end);
    other += std::string(input.rbegin(), input.rend() - static_cast<std::ptrdiff_t>(end));
    other += std::string("\0tail\xC3", 6);
    const Decoded again = Decode(other);
    FUZZ_CHECK(again.error == decoded.error);
    FUZZ_CHECK(again.password == decoded.password);
  }

  // The bytes as UTF-16 characters without NUL, CR or LF, sent as UTF-8 and
  // as UTF-16 with a byte order mark, come back the same.
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0 || IsLineEnd(c)) c = u'x';
    text += c;
  }
  const Decoded fromUtf16 = Decode("\xFF\xFE" + Utf16Le(text) + std::string("\r\0\n\0rest", 8));
  if (text.empty()) {
    FUZZ_CHECK(fromUtf16.error == cli::InputError::None && fromUtf16.password.empty());
  } else if (text.size() * 2 <= cli::kMaxPasswordBytes) {
    FUZZ_CHECK(fromUtf16.error == cli::InputError::None);
    FUZZ_CHECK(fromUtf16.password == text);
  }
  // UTF-8 cannot carry a lone surrogate: Windows makes it U+FFFD.
  std::u16string valid;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      valid += c;
      valid += text[++i];
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      valid += u'\uFFFD';
    } else {
      valid += c;
    }
  }
  platform::Buffer<char> utf8;
  FUZZ_CHECK(platform::WideToUtf8(valid, &utf8) == platform::kErrorSuccess);
  const std::string line(utf8.view());
  // (A leading U+FEFF is read as the byte order mark it looks like.)
  if (!line.empty() && line.size() <= cli::kMaxPasswordBytes && valid[0] != u'\uFEFF') {
    const Decoded fromUtf8 = Decode(line + "\n" + input);
    FUZZ_CHECK(fromUtf8.error == cli::InputError::None);
    FUZZ_CHECK(fromUtf8.password == valid);
  }
  return 0;
}
