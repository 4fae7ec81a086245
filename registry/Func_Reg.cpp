#include "Func_Reg.h"

#include "platform/Platform.h"

#include <limits>
#include <new>

namespace Func_Reg {

const std::array<const char*, 7> RootKeyNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
    "HKEY_DYN_DATA"};

namespace {

constexpr RootKey kFirstRootKey = 0x80000000u;

// Owns one opened key; closes it on every way out of the call.
class ScopedKey {
 public:
  ScopedKey() = default;
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  ~ScopedKey() {
    if (key_ != 0) platform::CloseKey(key_);
  }
  platform::Key* Receive() { return &key_; }
  platform::Key Get() const { return key_; }

 private:
  platform::Key key_ = 0;
};

// The ANSI registry calls read C strings: a NUL inside a name would make
// them act on a shorter name than the caller gave.
bool HoldsNul(const Text& text) { return text.find('\0') != Text::npos; }

// Whether the last byte is a character of its own, not the trail byte of a
// double-byte character. Only a walk from the start can tell.
bool LastByteIsSingle(const Text& text) {
  std::size_t i = 0;
  const std::size_t last = text.size() - 1;
  while (i < last) {
    i += platform::IsAnsiLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return i == last;
}

RegResult Fail(platform::Status status) { return RegResult{status}; }

RegResult OpenForWrite(const Text& path, const Text& valueName, RegView view,
                       bool create, ScopedKey* key) {
  if (HoldsNul(path) || HoldsNul(valueName)) return Fail(platform::kErrorBadPathname);
  RootKey root = 0;
  Text subKey;
  if (!SplitKeyPath(path, &root, &subKey)) return Fail(platform::kErrorBadPathname);
  const std::uint32_t access = platform::kKeyWrite | static_cast<std::uint32_t>(view);
  const platform::Status rc =
      create ? platform::CreateKey(root, subKey.c_str(), platform::kRegOptionNonVolatile,
                                      access, key->Receive())
             : platform::OpenKey(root, subKey.c_str(), access, key->Receive());
  return RegResult{rc};
}

}  // namespace

RootKey RootKeyByName(const Text& name) {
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

bool SplitKeyPath(const Text& path, RootKey* root, Text* subKey) {
  subKey->clear();
  *root = 0;
  std::size_t length = path.size();
  if (length > 0 && path[length - 1] == '\\' && LastByteIsSingle(path)) --length;
  const Text rest = path.substr(0, length);
  const std::size_t separator = rest.find('\\');
  if (separator != Text::npos) {
    *root = RootKeyByName(rest.substr(0, separator));
    *subKey = rest.substr(separator + 1);
  } else {
    *root = RootKeyByName(rest);
  }
  return *root != 0;
}

Text FirstLineOf(const Text& value) {
  // Cutting at the first CR LF and then at the first NUL keeps the bytes
  // before whichever comes first. One copy, so a password leaves no stray one.
  const std::size_t lineEnd = value.find("\r\n");
  const std::size_t nul = value.find('\0');
  return value.substr(0, lineEnd < nul ? lineEnd : nul);
}

RegResult WriteRegValue(const Text& path, const Text& valueName, std::uint32_t valueType,
                        const Text& data, RegView view) {
  try {
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
      return Fail(platform::kErrorInvalidParameter);
    }
    ScopedKey key;
    const RegResult opened = OpenForWrite(path, valueName, view, true, &key);
    if (!opened) return opened;
    const auto* bytes =
        data.empty() ? nullptr : reinterpret_cast<const unsigned char*>(data.data());
    return RegResult{platform::SetValue(key.Get(), valueName.c_str(), valueType, bytes,
                                           static_cast<std::uint32_t>(data.size()))};
  } catch (const std::bad_alloc&) {
    return Fail(platform::kErrorOutOfMemory);
  }
}

RegResult WriteRegString(const Text& path, const Text& valueName, const Text& value,
                         RegView view) {
  try {
    Text prepared = FirstLineOf(value);
    prepared.push_back('\0');
    return WriteRegValue(path, valueName, REG_SZ_TYPE, prepared, view);
  } catch (const std::bad_alloc&) {
    return Fail(platform::kErrorOutOfMemory);
  }
}

RegResult DeleteRegValue(const Text& path, const Text& valueName, RegView view) {
  try {
    ScopedKey key;
    const RegResult opened = OpenForWrite(path, valueName, view, false, &key);
    if (!opened) return opened;
    return RegResult{platform::DeleteValue(key.Get(), valueName.c_str())};
  } catch (const std::bad_alloc&) {
    return Fail(platform::kErrorOutOfMemory);
  }
}

}  // namespace Func_Reg
