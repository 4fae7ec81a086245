// The JSON object of "velmora-cli dsc", read with RapidJSON's event parser
// into the instance: parsed in place in a copy of the input that is wiped,
// with no document built, so that the password's only copies are in buffers
// that are wiped.
#include "DscInput.h"

#include "autologon/AccountName.h"
#include "autologon/Switch.h"
#include "cli/RapidJson.h"
#include "platform/Platform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace cli {

namespace {

enum class Field { Name, Password, AfterLogoff, Count, Exist, NewPassword, ReadOnly };

struct PropertyRow {
  std::string_view key;
  Field field;
};
// The instance schema's properties (velmora.dsc.resource.json), in the
// byte order of their keys: the order they are taken in.
constexpr PropertyRow kProperties[] = {
    {"_exist", Field::Exist},
    {"_inDesiredState", Field::ReadOnly},
    {"afterLogoff", Field::AfterLogoff},
    {"blockers", Field::ReadOnly},
    {"count", Field::Count},
    {"name", Field::Name},
    {"newPassword", Field::NewPassword},
    {"password", Field::Password},
    {"passwordStored", Field::ReadOnly},
    {"warnings", Field::ReadOnly},
    {"willLogOn", Field::ReadOnly},
};

constexpr bool InKeyOrder() {
  for (std::size_t i = 1; i < std::size(kProperties); ++i) {
    if (!(kProperties[i - 1].key < kProperties[i].key)) return false;
  }
  return true;
}
static_assert(InKeyOrder(), "kProperties must be sorted by key");

// Parsed in place, with the UTF-8 of every text checked. Anything after
// the object is refused.
constexpr unsigned kParseFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;
// The parser goes a call deeper for each level of nesting: deeper than any
// instance nests (three), but far from what the stack holds.
constexpr int kMaxDepth = 256;

int RowOf(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kProperties); ++i) {
    if (kProperties[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

// What is kept of one value: its kind and a text's, a boolean's or an
// integer's value; of an object, whether it is as DSC hands a secureString
// over, {"secureString": "..."}. Texts point into the parsed copy.
struct Seen {
  enum class Kind { Null, Bool, Integer, BigInteger, Other, String, Object, Array };
  Kind kind = Kind::Other;
  std::string_view text;
  bool flag = false;
  std::int64_t integer = 0;
  bool anySecure = false, otherKey = false, secureIsText = false;
  std::string_view secure;
};

// RapidJSON 1.1.0 decodes an escaped low surrogate without its high one
// (\uDC00) into bytes that are not UTF-8: a text of no characters, refused.
bool IsUtf8(std::string_view text) {
  struct Discard {
    void Put(char /*byte*/) {}
  } out;
  // A cut sequence at the end meets the NUL the parser put after the text.
  rapidjson::StringStream in(text.data());
  while (in.Tell() < text.size()) {
    if (!rapidjson::UTF8<>::Validate(in, out)) return false;
  }
  return true;
}

Seen SeenOf(Seen::Kind kind) {
  Seen seen;
  seen.kind = kind;
  return seen;
}

// The parser's events, of which the top object's members are kept: for each
// property of the schema its last value (a key given twice counts once, the
// last time), and the first unknown key in byte order.
class InstanceReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, InstanceReader> {
 public:
  // A number with a fraction or an exponent, refused beyond double's range
  // (which RapidJSON 1.1.0 would take as infinity).
  bool Double(double number) { return std::isfinite(number) && Value({}); }
  bool Null() { return Value(SeenOf(Seen::Kind::Null)); }
  bool Bool(bool flag) {
    Seen seen = SeenOf(Seen::Kind::Bool);
    seen.flag = flag;
    return Value(seen);
  }
  bool Int(int n) { return Int64(n); }
  bool Uint(unsigned n) { return Int64(n); }
  bool Int64(std::int64_t n) {
    Seen seen = SeenOf(Seen::Kind::Integer);
    seen.integer = n;
    return Value(seen);
  }
  bool Uint64(std::uint64_t n) {
    if (n <= INT64_MAX) return Int64(static_cast<std::int64_t>(n));
    return Value(SeenOf(Seen::Kind::BigInteger));
  }
  bool String(const char* text, rapidjson::SizeType size, bool /*copy*/) {
    Seen seen = SeenOf(Seen::Kind::String);
    seen.text = std::string_view(text, size);
    return IsUtf8(seen.text) && Value(seen);
  }
  bool Key(const char* text, rapidjson::SizeType size, bool /*copy*/);
  bool StartObject() { return Value(SeenOf(Seen::Kind::Object)) && Enter(); }
  bool EndObject(rapidjson::SizeType /*members*/) { return Leave(); }
  bool StartArray() { return Value(SeenOf(Seen::Kind::Array)) && Enter(); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return Leave(); }

  bool rootIsObject = false;
  const Seen* Last(std::size_t row) const { return given_[row] ? &last_[row] : nullptr; }
  bool hasUnknown = false;
  std::string_view unknown;

 private:
  bool Value(const Seen& seen);
  bool Enter() { return ++depth_ <= kMaxDepth; }
  bool Leave() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  Seen last_[std::size(kProperties)];
  bool given_[std::size(kProperties)] = {};
  Seen* member_ = nullptr;  // the value of the top object's member being read
  bool secureNext_ = false;
};

bool InstanceReader::Key(const char* text, rapidjson::SizeType size, bool /*copy*/) {
  const std::string_view key(text, size);
  if (!IsUtf8(key)) return false;
  if (depth_ == 1) {
    const int row = RowOf(key);
    member_ = row >= 0 ? &last_[row] : nullptr;
    if (row >= 0) given_[row] = true;
    if (row < 0 && (!hasUnknown || key < unknown)) {
      hasUnknown = true;
      unknown = key;
    }
  } else if (depth_ == 2 && member_ != nullptr) {
    secureNext_ = key == "secureString";
    (secureNext_ ? member_->anySecure : member_->otherKey) = true;
  }
  return true;
}

bool InstanceReader::Value(const Seen& seen) {
  if (depth_ == 0) {
    rootIsObject = seen.kind == Seen::Kind::Object;
  } else if (depth_ == 1 && member_ != nullptr) {
    *member_ = seen;
  } else if (depth_ == 2 && member_ != nullptr && secureNext_) {
    member_->secureIsText = seen.kind == Seen::Kind::String;
    member_->secure = seen.text;
    secureNext_ = false;
  }
  return true;
}

bool Refuse(DscInputError error, std::string_view key, DscInputFault* fault) {
  fault->error = error;
  // The key is valid UTF-8, as the parser took it.
  if (platform::Utf8ToWide(key, 0, &fault->property) != platform::kErrorSuccess) {
    fault->property.Clear();
  }
  return false;
}

// A JSON string as UTF-16; a NUL, and in a password a line end, refused
// (switching on would store only the first line).
bool TextOf(std::string_view bytes, bool oneLine, platform::Buffer<char16_t>* text) {
  const std::string_view refused = oneLine ? std::string_view("\0\r\n", 3) : std::string_view("\0", 1);
  if (bytes.find_first_of(refused) != std::string_view::npos) return false;
  return platform::Utf8ToWide(bytes, platform::kMbErrInvalidChars, text) == platform::kErrorSuccess;
}

// A password as a string, or as DSC hands a secureString parameter over:
// {"secureString": "..."}, that one key alone (the last of it counts).
bool PasswordText(const Seen& value, std::string_view* text) {
  if (value.kind == Seen::Kind::String) {
    *text = value.text;
    return true;
  }
  *text = value.secure;
  return value.kind == Seen::Kind::Object && value.anySecure && !value.otherKey &&
         value.secureIsText;
}

bool TakeName(const Seen& value, DscInstance* instance, DscInputFault* fault) {
  if (value.kind != Seen::Kind::String) return Refuse(DscInputError::WrongType, "name", fault);
  if (!TextOf(value.text, true, &instance->name)) return Refuse(DscInputError::BadText, "name", fault);
  if (instance->name.empty()) return Refuse(DscInputError::EmptyName, "name", fault);
  autologon::AccountName account;
  if (autologon::ParseAccountName(instance->name.view(), &account) ==
      autologon::AccountParse::Malformed) {
    return Refuse(DscInputError::BadName, "name", fault);
  }
  return true;
}

// Any integer is a count, if one out of range (beyond int64_t too); a
// fraction or an exponent is not.
bool TakeCount(const Seen& value, DscInstance* instance, DscInputFault* fault) {
  if (value.kind == Seen::Kind::Null) {
    instance->count = 0;
    return true;
  }
  if (value.kind != Seen::Kind::Integer && value.kind != Seen::Kind::BigInteger) {
    return Refuse(DscInputError::WrongType, "count", fault);
  }
  if (value.kind == Seen::Kind::BigInteger || value.integer < 1 ||
      value.integer > autologon::kMaxLogonCount) {
    return Refuse(DscInputError::BadCount, "count", fault);
  }
  instance->count = static_cast<std::uint32_t>(value.integer);
  return true;
}

bool Take(const PropertyRow& row, const Seen& value, DscInstance* instance,
          DscInputFault* fault) {
  switch (row.field) {
    case Field::Name: return TakeName(value, instance, fault);
    case Field::Password: {
      std::string_view text;
      if (!PasswordText(value, &text)) return Refuse(DscInputError::WrongType, row.key, fault);
      if (!TextOf(text, true, &instance->password)) {
        return Refuse(DscInputError::BadText, row.key, fault);
      }
      instance->hasPassword = true;
      return true;
    }
    case Field::AfterLogoff:
    case Field::Exist:
    case Field::NewPassword:
      if (value.kind != Seen::Kind::Bool) return Refuse(DscInputError::WrongType, row.key, fault);
      (row.field == Field::Exist         ? instance->exist
       : row.field == Field::NewPassword ? instance->newPassword
                                         : instance->afterLogoff) = value.flag;
      return true;
    case Field::Count: return TakeCount(value, instance, fault);
    case Field::ReadOnly: return true;
  }
  return false;
}

// The keys in byte order: of two faults, the one named does not depend on
// where they stand in the text.
bool TakeAll(const InstanceReader& read, DscInstance* instance, DscInputFault* fault) {
  for (std::size_t i = 0; i < std::size(kProperties); ++i) {
    if (read.hasUnknown && read.unknown < kProperties[i].key) break;
    const Seen* value = read.Last(i);
    if (value != nullptr && !Take(kProperties[i], *value, instance, fault)) return false;
  }
  if (read.hasUnknown) return Refuse(DscInputError::UnknownProperty, read.unknown, fault);
  if (instance->name.empty()) return Refuse(DscInputError::MissingName, "name", fault);
  if (instance->newPassword && instance->hasPassword) {
    return Refuse(DscInputError::TwoPasswords, "newPassword", fault);
  }
  return true;
}

}  // namespace

DscInputError ReadDscInput(ReadInput read, void* context, platform::Buffer<char>* bytes) {
  // One byte more than taken, to see that there was more.
  if (!bytes->Resize(kMaxDscInputBytes + 1)) return DscInputError::ReadFailed;
  std::size_t have = 0;
  while (have <= kMaxDscInputBytes) {
    std::size_t got = 0;
    const ReadResult result = read(context, bytes->data() + have, kMaxDscInputBytes + 1 - have, &got);
    if (result == ReadResult::End) break;
    if (result == ReadResult::Failed) return DscInputError::ReadFailed;
    have += got < kMaxDscInputBytes + 1 - have ? got : kMaxDscInputBytes + 1 - have;
  }
  if (have > kMaxDscInputBytes) return DscInputError::TooLarge;
  bytes->Truncate(have);
  return have == 0 ? DscInputError::Empty : DscInputError::None;
}

bool ParseDscInstance(std::string_view json, DscInstance* instance, DscInputFault* fault) {
  fault->error = DscInputError::None;
  if (json.size() > kMaxDscInputBytes) return Refuse(DscInputError::TooLarge, {}, fault);
  // A byte order mark in front is taken as UTF-8's; a NUL outside a text
  // ends the text, as the end of a C string does.
  if (json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
  if (json.empty()) return Refuse(DscInputError::NotJson, {}, fault);
  // NULs after the text: the parser of RapidJSON 1.1.0 checks a UTF-8
  // sequence that the end cuts by reading its whole length (up to three
  // bytes more). As the allocators do, memory that is not there ends the
  // program.
  platform::Buffer<char> text;
  if (!text.Resize(json.size() + 3)) std::abort();
  std::memcpy(text.data(), json.data(), json.size());
  rapidjson::InsituStringStream stream(text.data());
  json::Reader parser;
  InstanceReader read;
  if (parser.Parse<kParseFlags>(stream, read).IsError()) {
    return Refuse(DscInputError::NotJson, {}, fault);
  }
  if (!read.rootIsObject) return Refuse(DscInputError::NotAnObject, {}, fault);
  return TakeAll(read, instance, fault);
}

}  // namespace cli
