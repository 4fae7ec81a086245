// The one JSON writer of velmora-cli: an object key by key, in pure ASCII.
#include "JsonObject.h"

namespace cli {

void AppendJsonString(std::u16string_view text, Text* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->Append(u'"');
  for (char16_t c : text) {
    switch (c) {
      case u'"': out->AppendAscii("\\\""); break;
      case u'\\': out->AppendAscii("\\\\"); break;
      case u'\b': out->AppendAscii("\\b"); break;
      case u'\f': out->AppendAscii("\\f"); break;
      case u'\n': out->AppendAscii("\\n"); break;
      case u'\r': out->AppendAscii("\\r"); break;
      case u'\t': out->AppendAscii("\\t"); break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out->AppendAscii("\\u");
          for (int shift = 12; shift >= 0; shift -= 4) {
            out->Append(static_cast<char16_t>(kHex[(c >> shift) & 0xf]));
          }
        } else {
          out->Append(c);
        }
    }
  }
  out->Append(u'"');
}

std::string_view AnswerText(autologon::Known value) {
  return value == autologon::Known::Unknown ? "null"
         : value == autologon::Known::Yes   ? "true"
                                            : "false";
}

JsonObject::JsonObject() { text_.Append(u'{'); }

void JsonObject::Bool(std::string_view key, bool value) {
  Key(key);
  text_.AppendAscii(value ? "true" : "false");
}

void JsonObject::Answer(std::string_view key, autologon::Known value) {
  Key(key);
  text_.AppendAscii(AnswerText(value));
}

void JsonObject::String(std::string_view key, bool present, std::u16string_view value) {
  Key(key);
  if (present) {
    AppendJsonString(value, &text_);
  } else {
    text_.AppendAscii("null");
  }
}

void JsonObject::Number(std::string_view key, bool present, std::uint32_t value) {
  Key(key);
  if (present) {
    text_.AppendNumber(value);
  } else {
    text_.AppendAscii("null");
  }
}

void JsonObject::Signed(std::string_view key, bool present, std::int32_t value) {
  Key(key);
  if (present) {
    AppendSigned(value, &text_);
  } else {
    text_.AppendAscii("null");
  }
}

void JsonObject::Time(std::string_view key, bool present, std::uint64_t fileTime) {
  Key(key);
  if (present) {
    text_.Append(u'"');
    AppendUtcTime(fileTime, &text_);
    text_.Append(u'"');
  } else {
    text_.AppendAscii("null");
  }
}

void JsonObject::Texts(std::string_view key, const std::u16string_view* items, std::size_t count) {
  Key(key);
  text_.Append(u'[');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text_.Append(u',');
    AppendJsonString(items[i], &text_);
  }
  text_.Append(u']');
}

void JsonObject::Raw(std::string_view key, std::u16string_view json) {
  Key(key);
  text_.Append(json);
}

void JsonObject::WriteTo(Text* out) {
  text_.AppendAscii("}\n");
  out->Append(text_.view());
}

void JsonObject::Key(std::string_view key) {
  if (text_.view().size() > 1) text_.Append(u',');
  text_.Append(u'"');
  text_.AppendAscii(key);
  text_.AppendAscii("\":");
}

}  // namespace cli
