// The JSON writer: separators, escapes and the closing line end in one place.
#include "Json.h"

#include "StatusFindings.h"

namespace cli {

void AppendJsonString(std::u16string_view text, Text* out) {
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
          out->AppendHex(c, 4);
        } else {
          out->Append(c);
        }
    }
  }
  out->Append(u'"');
}

void JsonWriter::BeforeValue() {
  if (keyed_) {
    keyed_ = false;
    return;
  }
  Level& level = levels_[depth_];
  if (depth_ > 0 && level.array && !level.first) out_->Append(u',');
  level.first = false;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Level& level = levels_[depth_];
  if (!level.first) out_->Append(u',');
  level.first = false;
  out_->Append(u'"');
  out_->AppendAscii(key);
  out_->AppendAscii("\":");
  keyed_ = true;
  return *this;
}

void JsonWriter::Null() {
  BeforeValue();
  out_->AppendAscii("null");
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_->AppendAscii(value ? "true" : "false");
}

void JsonWriter::Answer(autologon::Known value) {
  if (value == autologon::Known::Unknown) return Null();
  Bool(value == autologon::Known::Yes);
}

void JsonWriter::Name(std::string_view ascii) {
  BeforeValue();
  out_->Append(u'"');
  out_->AppendAscii(ascii);
  out_->Append(u'"');
}

void JsonWriter::String(std::u16string_view text) {
  BeforeValue();
  AppendJsonString(text, out_);
}

void JsonWriter::Number(std::uint32_t value) {
  BeforeValue();
  out_->AppendNumber(value);
}

void JsonWriter::Signed(std::int32_t value) {
  BeforeValue();
  AppendSigned(value, out_);
}

void JsonWriter::Time(std::uint64_t fileTime) {
  BeforeValue();
  out_->Append(u'"');
  AppendUtcTime(fileTime, out_);
  out_->Append(u'"');
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_->Append(u'{');
  if (depth_ + 1 < kDepth) levels_[++depth_] = Level{false, true};
}

void JsonWriter::EndObject() {
  out_->Append(u'}');
  if (depth_ > 0) --depth_;
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_->Append(u'[');
  if (depth_ + 1 < kDepth) levels_[++depth_] = Level{true, true};
}

void JsonWriter::EndArray() {
  out_->Append(u']');
  if (depth_ > 0) --depth_;
}

void JsonWriter::EndLine() { out_->Append(u'\n'); }

void JsonWriter::String(std::string_view key, bool present, std::u16string_view text) {
  Key(key);
  if (present) {
    String(text);
  } else {
    Null();
  }
}

void JsonWriter::Number(std::string_view key, bool present, std::uint32_t value) {
  Key(key);
  if (present) {
    Number(value);
  } else {
    Null();
  }
}

void JsonWriter::Signed(std::string_view key, bool present, std::int32_t value) {
  Key(key);
  if (present) {
    Signed(value);
  } else {
    Null();
  }
}

void JsonWriter::Time(std::string_view key, bool present, std::uint64_t fileTime) {
  Key(key);
  if (present) {
    Time(fileTime);
  } else {
    Null();
  }
}

}  // namespace cli
