// Growable UTF-16 text, the form in which velmora-cli builds what it says
// and the record of a switch its event; the one form of a text in both
// languages; and the one rule of a typed line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace platform {

// The first line of a typed text: the characters before its first CR LF or
// NUL, whichever comes first. A part of value: no copy is made, so a
// password leaves none behind.
template <typename Char>
std::basic_string_view<Char> FirstLineOf(std::basic_string_view<Char> value) {
  constexpr Char kLineEnd[] = {'\r', '\n', 0};
  const std::size_t lineEnd = value.find(kLineEnd);
  const std::size_t nul = value.find(Char(0));
  std::size_t end = value.size();
  if (lineEnd < end) end = lineEnd;
  if (nul < end) end = nul;
  // Not substr(): its range check would bring in the C++ runtime's exceptions.
  return std::basic_string_view<Char>(value.data(), end);
}
inline std::string_view FirstLineOf(std::string_view value) { return FirstLineOf<char>(value); }
inline std::u16string_view FirstLineOf(std::u16string_view value) {
  return FirstLineOf<char16_t>(value);
}

// The two languages the programs speak.
enum class Language { English, Chinese };

// One text in both languages, each whole; "%1" to "%9" stand for what
// Text::AppendFilled puts in. UTF-8 for velmora-cli (Phrase); UTF-16 where
// the window says it too, as in the record of a switch (WidePhrase).
template <typename Char>
struct PhraseOf {
  std::basic_string_view<Char> english;
  std::basic_string_view<Char> chinese;
  constexpr std::basic_string_view<Char> In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};
using Phrase = PhraseOf<char>;
using WidePhrase = PhraseOf<char16_t>;

// Kept in C runtime memory (the program links no C++ library). After a
// failed allocation or conversion it stays as it was and reports it.
class Text {
 public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  void Append(std::u16string_view text);
  void Append(char16_t c) { Append(std::u16string_view(&c, 1)); }
  // UTF-8, converted by Windows: a byte that is not UTF-8 becomes U+FFFD
  // (TextUtf8.cpp).
  void Append(std::string_view utf8);
  void Append(const char* utf8) { Append(std::string_view(utf8)); }
  void AppendAscii(std::string_view text) { Append(text); }
  void AppendNumber(std::uint32_t number);
  // The number's lowest hexadecimal digits, as many as asked, in lower case.
  void AppendHex(std::uint32_t number, int digits);
  // pattern with "%1" to "%9" replaced by the texts given, in order.
  template <typename Char>
  void AppendFilled(std::basic_string_view<Char> pattern,
                    std::initializer_list<std::u16string_view> texts) {
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - Char('1'));
      if (pattern[i] != Char('%') || n >= texts.size()) continue;
      Append(std::basic_string_view<Char>(pattern.data() + start, i - start));
      Append(texts.begin()[n]);
      start = i + 2;
      ++i;
    }
    Append(std::basic_string_view<Char>(pattern.data() + start, pattern.size() - start));
  }

  std::u16string_view view() const { return {c_str(), size_}; }
  // NUL-terminated, for calls that take a C string.
  const char16_t* c_str() const { return data_ != nullptr ? data_ : u""; }
  bool failed() const { return failed_; }

 private:
  bool Reserve(std::size_t size);
  char16_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

}  // namespace platform
