// The JSON object of "velmora-cli dsc", read with nlohmann-json into the
// instance; strings in memory that is wiped when freed.
#include "DscInput.h"

#include "autologon/AccountName.h"
#include "autologon/Switch.h"
#include "platform/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace cli {

namespace {

// Wipes every block before it goes back: the parser's token buffer and
// every string it makes may hold the password.
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  explicit WipingAllocator(const WipingAllocator<U>& /*other*/) {}
  T* allocate(std::size_t n) {
    void* block = n <= SIZE_MAX / sizeof(T) ? std::malloc(n * sizeof(T)) : nullptr;
    // Without exceptions there is nothing to report to: as operator new
    // would end the program, so does this.
    if (block == nullptr) std::abort();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) {
    platform::WipeBytes(block, n * sizeof(T));
    std::free(block);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>& /*other*/) const {
    return true;
  }
  template <typename U>
  bool operator!=(const WipingAllocator<U>& /*other*/) const {
    return false;
  }
};

using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
using Json = nlohmann::basic_json<std::map, std::vector, WipedString, bool, std::int64_t,
                                  std::uint64_t, double, WipingAllocator>;

enum class Field { Name, Password, AfterLogoff, Count, Exist, NewPassword, ReadOnly };

struct PropertyRow {
  std::string_view key;
  Field field;
};
// The instance schema's properties (velmora.dsc.resource.json).
constexpr PropertyRow kProperties[] = {
    {"name", Field::Name},
    {"password", Field::Password},
    {"afterLogoff", Field::AfterLogoff},
    {"count", Field::Count},
    {"_exist", Field::Exist},
    {"newPassword", Field::NewPassword},
    {"passwordStored", Field::ReadOnly},
    {"willLogOn", Field::ReadOnly},
    {"blockers", Field::ReadOnly},
    {"warnings", Field::ReadOnly},
    {"_inDesiredState", Field::ReadOnly},
};

const PropertyRow* RowOf(std::string_view key) {
  const PropertyRow* row = std::find_if(std::begin(kProperties), std::end(kProperties),
                                        [&](const PropertyRow& each) { return each.key == key; });
  return row != std::end(kProperties) ? row : nullptr;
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
bool TextOf(const Json& value, bool oneLine, platform::Buffer<char16_t>* text) {
  const WipedString& utf8 = *value.get_ptr<const WipedString*>();
  const std::string_view bytes(utf8.data(), utf8.size());
  const std::string_view refused = oneLine ? std::string_view("\0\r\n", 3) : std::string_view("\0", 1);
  if (bytes.find_first_of(refused) != std::string_view::npos) return false;
  return platform::Utf8ToWide(bytes, platform::kMbErrInvalidChars, text) == platform::kErrorSuccess;
}

// A password as a string, or as DSC hands a secureString parameter over:
// {"secureString": "..."}.
const Json* PasswordText(const Json& value) {
  if (value.is_string()) return &value;
  if (!value.is_object() || value.size() != 1) return nullptr;
  const auto secure = value.find("secureString");
  return secure != value.end() && secure->is_string() ? &*secure : nullptr;
}

bool TakeName(const Json& value, DscInstance* instance, DscInputFault* fault) {
  if (!value.is_string()) return Refuse(DscInputError::WrongType, "name", fault);
  if (!TextOf(value, true, &instance->name)) return Refuse(DscInputError::BadText, "name", fault);
  if (instance->name.empty()) return Refuse(DscInputError::EmptyName, "name", fault);
  autologon::AccountName account;
  if (autologon::ParseAccountName(instance->name.view(), &account) ==
      autologon::AccountParse::Malformed) {
    return Refuse(DscInputError::BadName, "name", fault);
  }
  return true;
}

bool TakeCount(const Json& value, DscInstance* instance, DscInputFault* fault) {
  if (value.is_null()) {
    instance->count = 0;
    return true;
  }
  if (!value.is_number_integer()) return Refuse(DscInputError::WrongType, "count", fault);
  const std::int64_t count = value.get<std::int64_t>();
  if (count < 1 || count > autologon::kMaxLogonCount) {
    return Refuse(DscInputError::BadCount, "count", fault);
  }
  instance->count = static_cast<std::uint32_t>(count);
  return true;
}

bool Take(const PropertyRow& row, const Json& value, DscInstance* instance,
          DscInputFault* fault) {
  switch (row.field) {
    case Field::Name: return TakeName(value, instance, fault);
    case Field::Password: {
      const Json* text = PasswordText(value);
      if (text == nullptr) return Refuse(DscInputError::WrongType, row.key, fault);
      if (!TextOf(*text, true, &instance->password)) {
        return Refuse(DscInputError::BadText, row.key, fault);
      }
      instance->hasPassword = true;
      return true;
    }
    case Field::AfterLogoff:
    case Field::Exist:
    case Field::NewPassword:
      if (!value.is_boolean()) return Refuse(DscInputError::WrongType, row.key, fault);
      (row.field == Field::Exist         ? instance->exist
       : row.field == Field::NewPassword ? instance->newPassword
                                         : instance->afterLogoff) = value.get<bool>();
      return true;
    case Field::Count: return TakeCount(value, instance, fault);
    case Field::ReadOnly: return true;
  }
  return false;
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
  const Json parsed = Json::parse(json.begin(), json.end(), nullptr, false);
  if (parsed.is_discarded()) return Refuse(DscInputError::NotJson, {}, fault);
  if (!parsed.is_object()) return Refuse(DscInputError::NotAnObject, {}, fault);
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    const WipedString& key = it.key();
    const PropertyRow* row = RowOf(std::string_view(key.data(), key.size()));
    if (row == nullptr) {
      return Refuse(DscInputError::UnknownProperty, std::string_view(key.data(), key.size()), fault);
    }
    if (!Take(*row, it.value(), instance, fault)) return false;
  }
  if (instance->name.empty()) return Refuse(DscInputError::MissingName, "name", fault);
  if (instance->newPassword && instance->hasPassword) {
    return Refuse(DscInputError::TwoPasswords, "newPassword", fault);
  }
  return true;
}

}  // namespace cli
