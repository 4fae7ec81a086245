// The registry room: a key named by its root, its path and its view, opened
// once per use, and its values read and written as texts and numbers. Every
// reader of the machine and the switch's writes come through here; only
// platform/ calls Windows.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace registry {

// Which view a 32-bit process opens: its own, where HKLM\SOFTWARE is
// redirected to WOW6432Node on 64-bit Windows, or the 64-bit one.
enum class View : unsigned char { Own, Registry64 };

// A key: a predefined root, the path under it, the view it is opened in.
struct KeyName {
  platform::Key root;
  const char* subKey;
  View view;
};

// A key under HKEY_LOCAL_MACHINE in the 64-bit view, where Windows' own
// 64-bit programs read the machine's settings.
constexpr KeyName MachineKey(const char* subKey) {
  return {platform::kLocalMachine, subKey, View::Registry64};
}

// Bytes in the ANSI code page, not owned; may hold NUL.
using Ansi = std::string_view;

// A stored string up to its first NUL: the registry keeps the NUL, and a
// value written by hand may lack it.
std::u16string_view UpToNul(std::u16string_view stored);

// The number a value read as type and bytes holds, when it is a REG_DWORD.
// Inline: as a call of its own it makes the window larger than the loop does.
inline bool DwordOf(std::uint32_t type, std::string_view bytes, std::uint32_t* value) {
  if (type != platform::kRegDword || bytes.size() != 4) return false;
  // A REG_DWORD is stored little-endian.
  *value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) {
    *value = *value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  }
  return true;
}

// One key opened for reading, owned until the object goes; each call gives
// the Win32 status of the call it mirrors.
class Key {
 public:
  // Opens an existing key; creates nothing.
  platform::Status Open(const KeyName& name);
  // RegQueryValueExW: the type and the data as UTF-16 units, exactly as
  // stored (a REG_SZ keeps its NUL, a REG_MULTI_SZ its inner ones).
  platform::Status ReadStored(const char16_t* name, std::uint32_t* type,
                              platform::Buffer<char16_t>* data) const;
  // RegQueryValueExA: the type and exactly the stored bytes.
  platform::Status ReadBytes(const char* name, std::uint32_t* type,
                             platform::Buffer<char>* data) const;
  // A string value (REG_SZ, REG_EXPAND_SZ up to its first NUL; REG_MULTI_SZ
  // with its inner NULs). False when absent, of another type or unreadable.
  bool ReadString(const char16_t* name, std::uint32_t* type,
                  platform::Buffer<char16_t>* text) const;
  // A REG_DWORD; false when absent, of another type or unreadable.
  bool ReadNumber(const char* name, std::uint32_t* value) const;
  // Whether a value is there, without its data entering this process.
  platform::Status Find(const char16_t* name) const;
  // The values right under the key, and its last write time (a FILETIME).
  platform::Status Info(std::uint32_t* values, std::uint64_t* lastWriteTime) const;
  // Whether the key, or one below it at most depth levels down, holds a
  // value. Inline: only velmora-cli asks, and the window links none of its
  // calls.
  platform::Status AnyValueBelow(std::uint32_t depth, bool* found) const {
    return platform::AnyValueBelow(key_.Get(), depth, found);
  }

 private:
  platform::UniqueKey key_;
};

// One value of a key opened for the call alone.
bool ReadString(const KeyName& key, const char16_t* name, std::uint32_t* type,
                platform::Buffer<char16_t>* text);
bool ReadNumber(const KeyName& key, const char* name, std::uint32_t* value);
// The key holds a value; false when it cannot be opened.
bool HoldsValues(const KeyName& key);

// Writes open the key for the call alone (creating it and its parents),
// and close it again. A NUL in a path or name is refused before any call:
// the ANSI calls would act on a shorter name than the caller gave.
platform::Status WriteValue(const KeyName& key, Ansi name, std::uint32_t type, Ansi data);
// A REG_SZ of the text's first line (platform::FirstLineOf) and its NUL.
platform::Status WriteString(const KeyName& key, Ansi name, Ansi text);
platform::Status WriteNumber(const KeyName& key, Ansi name, std::uint32_t number);
platform::Status DeleteValue(const KeyName& key, Ansi name);

}  // namespace registry
