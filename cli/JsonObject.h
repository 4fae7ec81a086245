// The one writer of velmora-cli's JSON: an object key by key, in pure ASCII.
#pragma once

#include "autologon/Known.h"
#include "cli/Output.h"
#include "cli/StatusFindings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);

// "true", "false" or "null".
std::string_view AnswerText(autologon::Known value);

// One JSON object, key by key.
class JsonObject {
 public:
  JsonObject();

  void Bool(std::string_view key, bool value);
  void Answer(std::string_view key, autologon::Known value);
  void String(std::string_view key, bool present, std::u16string_view value);
  void Number(std::string_view key, bool present, std::uint32_t value);
  void Signed(std::string_view key, bool present, std::int32_t value);
  void Time(std::string_view key, bool present, std::uint64_t fileTime);
  // An array of names.
  template <typename Item, std::size_t N>
  void Names(std::string_view key, const Item (&items)[N], std::size_t count,
             std::string_view (*name)(Item)) {
    Key(key);
    text_.Append(u'[');
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text_.Append(u',');
      text_.Append(u'"');
      text_.AppendAscii(name(items[i]));
      text_.Append(u'"');
    }
    text_.Append(u']');
  }

  // An array of texts, escaped as every string is.
  void Texts(std::string_view key, const std::u16string_view* items, std::size_t count);

  // A value that a writer of its own puts down.
  template <typename Value>
  void Written(std::string_view key, const Value& value, void (*write)(const Value&, Text*)) {
    Key(key);
    write(value, &text_);
  }

  // JSON text put down as it is.
  void Raw(std::string_view key, std::u16string_view json);

  void WriteTo(Text* out);

 private:
  void Key(std::string_view key);
  Text text_;
};

// A line holding an array of names alone: ["a","b"].
template <typename Item, std::size_t N>
void WriteNameArray(const Item (&items)[N], std::size_t count, std::string_view (*name)(Item),
                    Text* out) {
  out->Append(u'[');
  for (std::size_t i = 0; i < count && i < N; ++i) {
    if (i > 0) out->Append(u',');
    out->Append(u'"');
    out->AppendAscii(name(items[i]));
    out->Append(u'"');
  }
  out->AppendAscii("]\n");
}

}  // namespace cli
