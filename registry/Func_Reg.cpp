// Key paths split by one text, and one value written, deleted or read per call.
#include "Func_Reg.h"

#include "platform/Platform.h"

#include <limits>

namespace Func_Reg {

const std::array<const char*, 7> RootKeyNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
    "HKEY_DYN_DATA"};

namespace {

constexpr RootKey kFirstRootKey = 0x80000000u;

// Closes the key on every way out of the call.
using ScopedKey = platform::UniqueKey;

// The ANSI registry calls read C strings: a NUL inside a name would make
// them act on a shorter name than the caller gave.
bool HoldsNul(Text text) { return text.find('\0') != Text::npos; }

// Whether the last byte is a character of its own, not the trail byte of a
// double-byte character. Only a walk from the start can tell.
bool LastByteIsSingle(Text text) {
  std::size_t i = 0;
  const std::size_t last = text.size() - 1;
  while (i < last) {
    i += platform::IsAnsiLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return i == last;
}

RegResult Fail(platform::Status status) { return RegResult{status}; }

enum class Open { Create, Write, Read };

// The registry calls want NUL-terminated names.
RegResult OpenKeyOf(Text path, Text valueName, RegView view, Open how, ScopedKey* key,
                    platform::Buffer<char>* cValueName) {
  if (HoldsNul(path) || HoldsNul(valueName)) return Fail(platform::kErrorBadPathname);
  RootKey root = 0;
  Text subKey;
  if (!SplitKeyPath(path, &root, &subKey)) return Fail(platform::kErrorBadPathname);
  platform::Buffer<char> cSubKey;
  if (!cSubKey.Assign(subKey) || !cValueName->Assign(valueName)) {
    return Fail(platform::kErrorOutOfMemory);
  }
  const std::uint32_t access = (how == Open::Read ? platform::kKeyRead : platform::kKeyWrite) |
                               static_cast<std::uint32_t>(view);
  const platform::Status rc =
      how == Open::Create
          ? platform::CreateKey(static_cast<platform::Key>(root), cSubKey.c_str(),
                                platform::kRegOptionNonVolatile, access, key->Put())
          : platform::OpenKey(static_cast<platform::Key>(root), cSubKey.c_str(), access,
                              key->Put());
  return RegResult{rc};
}

}  // namespace

RootKey RootKeyByName(Text name) {
  // A name spelt exactly as in the table matches that entry and no other, so
  // the common case needs no locale comparison.
  for (std::size_t i = 0; i < RootKeyNames.size(); ++i) {
    if (name == RootKeyNames[i]) return kFirstRootKey + static_cast<RootKey>(i);
  }
  for (std::size_t i = 0; i < RootKeyNames.size(); ++i) {
    if (platform::AnsiEqualNoCase(RootKeyNames[i], name)) {
      return kFirstRootKey + static_cast<RootKey>(i);
    }
  }
  return 0;
}

bool SplitKeyPath(Text path, RootKey* root, Text* subKey) {
  *subKey = Text();
  *root = 0;
  if (!path.empty() && path.back() == '\\' && LastByteIsSingle(path)) path.remove_suffix(1);
  const std::size_t separator = path.find('\\');
  if (separator != Text::npos) {
    *root = RootKeyByName(Text(path.data(), separator));
    *subKey = Text(path.data() + separator + 1, path.size() - separator - 1);
  } else {
    *root = RootKeyByName(path);
  }
  return *root != 0;
}

namespace {

// Cutting at the first CR LF and then at the first NUL keeps the characters
// before whichever comes first.
template <typename Char>
std::basic_string_view<Char> FirstLine(std::basic_string_view<Char> value) {
  constexpr Char kLineEnd[] = {'\r', '\n', 0};
  const std::size_t lineEnd = value.find(kLineEnd);
  const std::size_t nul = value.find(Char(0));
  std::size_t end = value.size();
  if (lineEnd < end) end = lineEnd;
  if (nul < end) end = nul;
  // Not substr(): its range check would bring in the C++ runtime's
  // exceptions.
  return std::basic_string_view<Char>(value.data(), end);
}

}  // namespace

Text FirstLineOf(Text value) { return FirstLine(value); }
std::u16string_view FirstLineOf(std::u16string_view value) { return FirstLine(value); }

RegResult WriteRegValue(Text path, Text valueName, std::uint32_t valueType, Text data,
                        RegView view) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Fail(platform::kErrorInvalidParameter);
  }
  ScopedKey key;
  platform::Buffer<char> cValueName;
  const RegResult opened = OpenKeyOf(path, valueName, view, Open::Create, &key, &cValueName);
  if (!opened) return opened;
  const auto* bytes =
      data.empty() ? nullptr : reinterpret_cast<const unsigned char*>(data.data());
  return RegResult{platform::SetValue(key.Get(), cValueName.c_str(), valueType, bytes,
                                      static_cast<std::uint32_t>(data.size()))};
}

RegResult WriteRegString(Text path, Text valueName, Text value, RegView view) {
  // The stored string carries its terminating NUL, which the buffer has.
  const Text line = FirstLineOf(value);
  platform::Buffer<char> prepared;
  if (!prepared.Assign(line)) return Fail(platform::kErrorOutOfMemory);
  return WriteRegValue(path, valueName, REG_SZ_TYPE, Text(prepared.c_str(), line.size() + 1),
                       view);
}

RegResult DeleteRegValue(Text path, Text valueName, RegView view) {
  ScopedKey key;
  platform::Buffer<char> cValueName;
  const RegResult opened = OpenKeyOf(path, valueName, view, Open::Write, &key, &cValueName);
  if (!opened) return opened;
  return RegResult{platform::DeleteValue(key.Get(), cValueName.c_str())};
}

RegResult ReadRegValue(Text path, Text valueName, std::uint32_t* valueType,
                       platform::Buffer<char>* data, RegView view) {
  *valueType = 0;
  data->Clear();
  ScopedKey key;
  platform::Buffer<char> cValueName;
  const RegResult opened = OpenKeyOf(path, valueName, view, Open::Read, &key, &cValueName);
  if (!opened) return opened;
  return RegResult{platform::QueryValue(key.Get(), cValueName.c_str(), valueType, data)};
}

}  // namespace Func_Reg
