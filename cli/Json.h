// velmora-cli's one JSON writer: every object it prints, nested ones
// included, in pure ASCII, each key and value put down by the writer alone.
#pragma once

#include "autologon/Known.h"
#include "cli/Output.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);

class JsonWriter {
 public:
  explicit JsonWriter(Text* out) : out_(out) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Inside an object, each value follows its key.
  JsonWriter& Key(std::string_view key);

  void Null();
  void Bool(bool value);
  void Answer(autologon::Known value);  // true, false, or null when unknown
  void Name(std::string_view ascii);     // a string of our own, ASCII
  void String(std::u16string_view text);
  void Number(std::uint32_t value);
  void Signed(std::int32_t value);
  void Time(std::uint64_t fileTime);  // ISO 8601 UTC
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The line end that closes what velmora-cli prints.
  void EndLine();

  // Key and value at once; present false gives null.
  void Bool(std::string_view key, bool value) { Key(key).Bool(value); }
  void Answer(std::string_view key, autologon::Known value) { Key(key).Answer(value); }
  void String(std::string_view key, bool present, std::u16string_view text);
  void Number(std::string_view key, bool present, std::uint32_t value);
  void Signed(std::string_view key, bool present, std::int32_t value);
  void Time(std::string_view key, bool present, std::uint64_t fileTime);
  // An array of names.
  template <typename Item, std::size_t N>
  void Names(std::string_view key, const Item (&items)[N], std::size_t count,
             std::string_view (*name)(Item)) {
    Key(key).BeginArray();
    for (std::size_t i = 0; i < count && i < N; ++i) Name(name(items[i]));
    EndArray();
  }

 private:
  void BeforeValue();

  struct Level {
    bool array = false;
    bool first = true;
  };
  static constexpr std::size_t kDepth = 8;
  Text* out_;
  Level levels_[kDepth] = {};
  std::size_t depth_ = 0;
  bool keyed_ = false;  // a key waits for its value
};

}  // namespace cli
