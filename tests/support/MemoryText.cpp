// Text as the in-memory Windows converts and compares it: code pages, UTF-8, messages.
#include "MemoryWorld.h"

namespace platform {
bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
  W().calls.push_back(
      Call{"AnsiEqualNoCase", 0, std::string(a) + "|" + std::string(b), 0, 0, {}, 0});
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    if (ca >= 0x81 && ca <= 0xFE && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (memory::Fold(std::string(1, a[i])) != memory::Fold(std::string(1, b[i]))) return false;
  }
  return true;
}

bool IsAnsiLeadByte(unsigned char byte) {
  W().calls.push_back(Call{"IsAnsiLeadByte", 0, {}, byte, 0, {}, 0});
  return byte >= 0x81 && byte <= 0xFE;
}

Status WideToAnsi(std::u16string_view wide, Buffer<char>* ansi) {
  W().calls.push_back(Call{"WideToAnsi", 0, {}, 0, 0, {}, 0});
  ansi->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  std::string converted;
  if (W().ansiCodePage == kCpUtf8) {
    // WideCharToMultiByte's rules for the call the platform makes: the
    // strict flag only with CP_UTF8 by that number (ERROR_INVALID_FLAGS),
    // and no default character for it (ERROR_INVALID_PARAMETER); an
    // unpaired surrogate is refused under the flag. The platform answers
    // each refusal as a character the code page cannot hold.
    const AnsiConversion how = AnsiConversionFor(kCpUtf8);
    const bool invalidFlags = (how.flags & kWcErrInvalidChars) != 0 && how.codePage != kCpUtf8;
    const bool invalidParameter =
        how.codePage == kCpUtf8 && (how.asksUsedDefault || (how.flags & ~kWcErrInvalidChars));
    if (invalidFlags || invalidParameter) return kErrorNoUnicodeTranslation;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const char16_t c = wide[i];
      const bool high = c >= 0xD800 && c <= 0xDBFF;
      if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        return kErrorNoUnicodeTranslation;
      }
    }
    Buffer<char> utf8;
    const Status rc = WideToUtf8(wide, &utf8);
    if (rc != kErrorSuccess) return rc;
    converted.assign(utf8.view());
  } else if (!memory::ToCp936(std::u16string(wide), &converted)) {
    return kErrorNoUnicodeTranslation;
  }
  return ansi->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status AnsiToWide(std::string_view ansi, Buffer<char16_t>* wide) {
  W().calls.push_back(Call{"AnsiToWide", 0, {}, 0, 0, {}, 0});
  wide->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  if (W().ansiCodePage == kCpUtf8) return Utf8ToWide(ansi, 0, wide);
  std::u16string converted;
  if (!memory::FromCp936(std::string(ansi), &converted)) return kErrorNoUnicodeTranslation;
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

std::uint32_t GetEnvVar(const char* name, char* buffer, std::uint32_t size) {
  W().calls.push_back(Call{"GetEnvVar", 0, name, size, 0, {}, 0});
  auto it = W().env.find(memory::Fold(name));
  if (it == W().env.end()) return 0;
  const auto needed = static_cast<std::uint32_t>(it->second.size() + 1);
  if (buffer == nullptr || size < needed) return needed;
  it->second.copy(buffer, it->second.size());
  buffer[it->second.size()] = '\0';
  return needed - 1;
}

}  // namespace platform

namespace platform {
Status InputBytesToWide(std::string_view bytes, Buffer<char16_t>* wide) {
  // The bytes are a password: not kept in the record.
  W().calls.push_back(Call{"InputBytesToWide", 0, {}, static_cast<std::uint32_t>(bytes.size()), 0, {}, 0});
  wide->Clear();
  if (W().conversionFailure != kErrorSuccess) return W().conversionFailure;
  std::u16string converted;
  if (!memory::FromCp936(std::string(bytes), &converted)) return kErrorNoUnicodeTranslation;
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

namespace {

// UTF-8 as Windows reads it from Vista on: the shortest form only, no
// surrogates, nothing beyond U+10FFFF. The length of the sequence at i and
// its character, or 0 when the byte at i starts none.
std::size_t Utf8SequenceAt(std::string_view utf8, std::size_t i, char32_t* c) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  const unsigned lead = byte(i);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || length > utf8.size() - i) return 0;
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i + k) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *c = value;
  return length;
}

}  // namespace

Status Utf8ToWide(std::string_view utf8, std::uint32_t flags, Buffer<char16_t>* wide) {
  // Pure conversions, as every text the program writes passes through them:
  // kept out of the record, which holds what reads or changes this Windows.
  wide->Clear();
  std::u16string converted;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(utf8, i, &c);
    if (length == 0) {
      if ((flags & kMbErrInvalidChars) != 0) return kErrorNoUnicodeTranslation;
      converted += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      converted += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      converted += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      converted += static_cast<char16_t>(c);
    }
    i += length;
  }
  return wide->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status WideToUtf8(std::u16string_view wide, Buffer<char>* utf8) {
  utf8->Clear();
  std::string converted;
  const auto put = [&](char32_t bits) { converted += static_cast<char>(bits); };
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6);
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | c >> 12);
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | c >> 18);
      put(0x80 | (c >> 12 & 0x3F));
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return utf8->Assign(converted) ? kErrorSuccess : kErrorOutOfMemory;
}

Status SystemMessage(Status error, std::uint16_t language, Buffer<char16_t>* text) {
  text->Clear();
  const bool chinese = (language & 0x3ff) == 0x04;
  switch (error) {
    case kErrorFileNotFound:
      return text->Assign(chinese ? u"系统找不到指定的文件。"
                                  : u"The system cannot find the file specified.")
                 ? kErrorSuccess
                 : kErrorOutOfMemory;
    case kErrorAccessDenied:
      return text->Assign(chinese ? u"拒绝访问。" : u"Access is denied.")
                 ? kErrorSuccess
                 : kErrorOutOfMemory;
    default:
      return 317;  // ERROR_MR_MID_NOT_FOUND: no message for that number
  }
}

}  // namespace platform


// ---------------------------------------------------------------------------
// Names as Windows compares them, and a value looked at without its data.

namespace platform {

// CompareStringOrdinal's ignore-case: each UTF-16 unit in capitals by
// Unicode's simple mapping (the C.UTF-8 locale has it), surrogates as they are.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
#ifdef _WIN32
  const auto upper = [](char16_t c) {
    return static_cast<char16_t>(reinterpret_cast<std::uintptr_t>(
        ::CharUpperW(reinterpret_cast<wchar_t*>(static_cast<std::uintptr_t>(c)))));
  };
#else
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const auto upper = [](char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    return static_cast<char16_t>(::towupper_l(static_cast<wint_t>(c), utf8));
  };
#endif
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

Status QueryValueSize(Key key, const char16_t* valueName, std::uint32_t* type,
                      std::uint32_t* bytes) {
  *type = 0;
  *bytes = 0;
  const std::string name = valueName ? memory::NarrowName(valueName) : "";
  Call call{"RegQueryValueSize", Raw(key), name, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().open.find(key);
  Status rc = kErrorSuccess;
  if (it == W().open.end()) {
    rc = kErrorInvalidParameter;
  } else {
    auto value = it->second->values.find(memory::Fold(name));
    if (value == it->second->values.end()) {
      rc = kErrorFileNotFound;
    } else if (value->second.second.readError != kErrorSuccess) {
      rc = value->second.second.readError;
    } else {
      *type = value->second.second.type;
      *bytes = static_cast<std::uint32_t>(value->second.second.data.size());
    }
  }
  W().calls.back().result = rc;
  return rc;
}

}  // namespace platform
