#include "Output.h"

#include "platform/Decimal.h"

#include <cstdint>
#include <cstdlib>

namespace cli {

Language LanguageOf(std::uint16_t uiLanguage) {
  constexpr std::uint16_t kLangChinese = 0x04;
  return (uiLanguage & 0x3ff) == kLangChinese ? Language::Chinese : Language::English;
}

Text::~Text() { std::free(data_); }

bool Text::Reserve(std::size_t size) {
  if (size <= capacity_) return true;
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity < size) {
    if (capacity > SIZE_MAX / 2 / sizeof(char16_t)) return false;
    capacity *= 2;
  }
  void* grown = std::realloc(data_, capacity * sizeof(char16_t));
  if (grown == nullptr) return false;
  data_ = static_cast<char16_t*>(grown);
  capacity_ = capacity;
  return true;
}

void Text::Append(std::u16string_view text) {
  if (text.empty()) return;
  if (text.size() > SIZE_MAX - size_ || !Reserve(size_ + text.size()) || data_ == nullptr) {
    failed_ = true;
    return;
  }
  for (char16_t c : text) data_[size_++] = c;
}

void Text::Append(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[at]));
    };
    const std::uint32_t lead = byte(i);
    std::size_t length = lead < 0x80                  ? 1
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                                                       : 0;
    std::uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF are not text.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      Append(u'\uFFFD');
      i += 1;
      continue;
    }
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      Append(static_cast<char16_t>(0xD800 + (c >> 10)));
      Append(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      Append(static_cast<char16_t>(c));
    }
  }
}

void Text::AppendNumber(std::uint32_t number) {
  platform::PutDecimal(number, [this](char16_t digit) { Append(digit); });
}

bool EncodeUtf8(std::u16string_view text, platform::Buffer<char>* out) {
  std::size_t size = 0;
  for (int pass = 0; pass < 2; ++pass) {
    char* data = pass == 0 ? nullptr : out->data();
    std::size_t at = 0;
    auto put = [&](std::uint32_t byte) {
      if (data != nullptr) data[at] = static_cast<char>(byte);
      ++at;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::uint32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      if (c == '\n') {
        put('\r');
        put('\n');
      } else if (c < 0x80) {
        put(c);
      } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      }
    }
    if (pass == 0) {
      size = at;
      if (!out->Resize(size)) return false;
      if (size == 0) return true;
    }
  }
  return true;
}

}  // namespace cli
