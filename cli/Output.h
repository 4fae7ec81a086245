// What velmora-cli says and returns, shared by its parts: the language of
// its texts, the exit codes, growable UTF-16 text and its UTF-8 form.
// Its own texts are stored deflated (Texts.h, StoredText.h) and become UTF-16 as they are
// appended.
#pragma once

#include "StoredText.h"
#include "platform/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

enum class Language { English, Chinese };
// Chinese for every Chinese UI language (primary language 0x04), else English.
Language LanguageOf(std::uint16_t uiLanguage);

// One text in both languages.
struct Phrase {
  StoredText english;
  StoredText chinese;
  StoredText In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};

// What a script reads from the process.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  // also: status found auto-logon off
  kExitUsage = 2,
  kExitNeedsAdministrator = 3,
  kExitRefused = 4,  // Windows refused the name or password
  kExitUnsavable = 5,
  kExitReplaceRefused = 6,  // on for another account, and --no-replace
};

// Growable UTF-16 text in C runtime memory (the program links no C++
// library). After a failed allocation it stays as it was and reports it.
class Text {
 public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  void Append(std::u16string_view text);
  void Append(char16_t c) { Append(std::u16string_view(&c, 1)); }
  // UTF-8; a byte that is not part of a valid sequence becomes U+FFFD.
  void Append(std::string_view utf8);
  void Append(StoredText text) { Append(TextOf(text)); }
  void AppendAscii(std::string_view text) { Append(text); }
  void AppendNumber(std::uint32_t number);

  std::u16string_view view() const { return {data_ != nullptr ? data_ : u"", size_}; }
  bool failed() const { return failed_; }

 private:
  bool Reserve(std::size_t size);
  char16_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

// UTF-16 to UTF-8 for a redirected stream, each LF as CR LF; an unpaired
// surrogate becomes U+FFFD. False when memory runs out.
bool EncodeUtf8(std::u16string_view text, platform::Buffer<char>* out);

}  // namespace cli
