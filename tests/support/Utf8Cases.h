// How Windows converts between UTF-8 and UTF-16 (MultiByteToWideChar and
// WideCharToMultiByte with CP_UTF8), as cases that the in-memory platform
// and the real calls under Wine are both held to.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string wide;  // with the strict flag; empty where it refuses
  bool refused;
};

// A NUL is part of the text: the caller refuses it where it must.
inline const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", false},
    {"ASCII with a line end", "Usage:\n", u"Usage:\n", false},
    {"DEL", "\x7f", u"\u007f", false},
    {"Chinese", "\xE6\x8F\x90\xE7\xA4\xBA\xEF\xBC\x9A", u"提示：", false},
    {"two- and three-byte edges", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
     u"\u00e9\u07ff\u0800\uffff", false},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", false},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", false},
    {"a NUL", std::string("p\0w", 3), std::u16string(u"p\0w", 3), false},
    {"a stray continuation byte", "a\x80" "b", u"", true},
    {"an overlong slash in two bytes", "\xC0\xAF", u"", true},
    {"an overlong slash in three bytes", "\xE0\x80\xAF", u"", true},
    {"an overlong NUL", "\xC0\x80", u"", true},
    {"a lone high surrogate", "\xED\xA0\x80", u"", true},
    {"a lone low surrogate", "\xED\xB0\x80", u"", true},
    {"a surrogate pair encoded apart", "\xED\xA0\xBD\xED\xB8\x80", u"", true},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"", true},
    {"a five-byte form", "\xF8\x88\x80\x80\x80", u"", true},
    {"cut short", "\xE6\x8F", u"", true},
    {"cut short before ASCII", "\xE6\x8Fx", u"", true},
};

struct WideCase {
  std::u16string wide;
  std::string utf8;
};

// An unpaired surrogate becomes U+FFFD.
inline const WideCase kWideCases[] = {
    {u"", ""},
    {u"ok\n", "ok\n"},
    {u"提示：", "\xE6\x8F\x90\xE7\xA4\xBA\xEF\xBC\x9A"},
    {u"\u00e9\u07ff\u0800", "\xC3\xA9\xDF\xBF\xE0\xA0\x80"},
    {u"\U0001F600", "\xF0\x9F\x98\x80"},
    {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
    {std::u16string(1, char16_t(0xDC00)) + u"x", "\xEF\xBF\xBDx"},
};

}  // namespace testing_support
