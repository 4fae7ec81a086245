// The password from standard input: read, decoded, refused when it cannot be.
#include "PasswordInput.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>

namespace cli {

namespace {

enum class Encoding { Bytes, Utf16Le, Utf16Be };

struct Marked {
  Encoding encoding;
  std::string_view rest;  // after the byte order mark
};

// Views are cut by hand: substr() and compare() would bring in the C++
// runtime's exceptions.
std::string_view After(std::string_view bytes, std::size_t count) {
  return std::string_view(bytes.data() + count, bytes.size() - count);
}

Marked ByteOrderMark(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) {
    return bytes.size() >= mark.size() && std::string_view(bytes.data(), mark.size()) == mark;
  };
  if (starts("\xFF\xFE")) return {Encoding::Utf16Le, After(bytes, 2)};
  if (starts("\xFE\xFF")) return {Encoding::Utf16Be, After(bytes, 2)};
  if (starts("\xEF\xBB\xBF")) return {Encoding::Bytes, After(bytes, 3)};
  return {Encoding::Bytes, bytes};
}

char16_t UnitAt(std::string_view bytes, std::size_t unit, Encoding encoding) {
  const auto lo = static_cast<unsigned char>(bytes[2 * unit]);
  const auto hi = static_cast<unsigned char>(bytes[2 * unit + 1]);
  return encoding == Encoding::Utf16Le ? static_cast<char16_t>(lo | hi << 8)
                                       : static_cast<char16_t>(hi | lo << 8);
}

// The first line: where it ends, and whether a line end was found.
struct Line {
  std::size_t units = 0;  // characters of the line (bytes, or UTF-16 units)
  bool ended = false;
  bool endsWithCr = false;  // CR, maybe the first half of CR LF
};

template <typename At>
Line FirstLine(std::size_t count, At at) {
  Line line;
  while (line.units < count) {
    const char16_t c = at(line.units);
    if (c == u'\n' || c == u'\r') {
      line.ended = true;
      line.endsWithCr = c == u'\r';
      break;
    }
    ++line.units;
  }
  return line;
}

Line FirstLineOf(const Marked& input) {
  if (input.encoding == Encoding::Bytes) {
    return FirstLine(input.rest.size(), [&](std::size_t i) {
      return static_cast<char16_t>(static_cast<unsigned char>(input.rest[i]));
    });
  }
  return FirstLine(input.rest.size() / 2,
                   [&](std::size_t i) { return UnitAt(input.rest, i, input.encoding); });
}

InputError Fail(InputError error, platform::Buffer<char16_t>* password) {
  password->Clear();
  return error;
}

}  // namespace

bool HoldsFirstLine(std::string_view bytes) {
  const Marked input = ByteOrderMark(bytes);
  // A CR may be the first half of CR LF: wait for what follows, or the end.
  const Line line = FirstLineOf(input);
  if (!line.ended) return false;
  if (!line.endsWithCr) return true;
  const std::size_t width = input.encoding == Encoding::Bytes ? 1 : 2;
  return input.rest.size() >= (line.units + 2) * width;
}

InputError DecodePasswordInput(std::string_view bytes, platform::Buffer<char16_t>* password) {
  password->Clear();
  const Marked input = ByteOrderMark(bytes);
  if (input.rest.empty()) return InputError::Empty;
  const Line line = FirstLineOf(input);

  if (input.encoding != Encoding::Bytes) {
    if (!line.ended && input.rest.size() % 2 != 0) return InputError::Undecodable;
    if (line.units * 2 > kMaxPasswordBytes) return InputError::TooLong;
    for (std::size_t i = 0; i < line.units; ++i) {
      if (UnitAt(input.rest, i, input.encoding) == 0) return InputError::Nul;
    }
    if (!password->Resize(line.units)) return Fail(InputError::Undecodable, password);
    for (std::size_t i = 0; i < line.units; ++i) {
      password->data()[i] = UnitAt(input.rest, i, input.encoding);
    }
    return InputError::None;
  }

  const std::string_view text(input.rest.data(), line.units);
  if (text.size() > kMaxPasswordBytes) return InputError::TooLong;
  if (text.find('\0') != std::string_view::npos) return InputError::Nul;
  // Windows refuses overlong forms, surrogates and what lies beyond U+10FFFF
  // as UTF-8; it takes NUL, which is refused above for every encoding.
  const platform::Status utf8 = platform::Utf8ToWide(text, platform::kMbErrInvalidChars, password);
  if (utf8 == platform::kErrorSuccess) return InputError::None;
  if (utf8 != platform::kErrorNoUnicodeTranslation) return Fail(InputError::Undecodable, password);
  if (platform::InputBytesToWide(text, password) != platform::kErrorSuccess) {
    return Fail(InputError::Undecodable, password);
  }
  // The code page defines no CR, LF or NUL outside the bytes cut above, but
  // the line must not depend on that.
  const std::u16string_view decoded = password->view();
  if (std::any_of(decoded.begin(), decoded.end(),
                  [](char16_t c) { return c == 0 || c == u'\r' || c == u'\n'; })) {
    return Fail(InputError::Undecodable, password);
  }
  return InputError::None;
}

InputError ReadPasswordInput(ReadInput read, void* context, platform::Buffer<char16_t>* password) {
  password->Clear();
  platform::Buffer<char> bytes;
  if (!bytes.Resize(kMaxInputBytes)) return InputError::ReadFailed;
  char* const buffer = bytes.data();
  std::size_t have = 0;
  while (have < kMaxInputBytes) {
    std::size_t got = 0;
    const ReadResult result = read(context, buffer + have, kMaxInputBytes - have, &got);
    if (result == ReadResult::End) break;
    if (result == ReadResult::Failed) return InputError::ReadFailed;
    have += got < kMaxInputBytes - have ? got : kMaxInputBytes - have;
    if (HoldsFirstLine(std::string_view(buffer, have))) break;
  }
  return DecodePasswordInput(std::string_view(buffer, have), password);
}

}  // namespace cli
