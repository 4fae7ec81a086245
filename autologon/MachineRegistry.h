// Generic readers of HKEY_LOCAL_MACHINE (keys opened in the 64-bit view,
// strings in UTF-16, REG_DWORDs as numbers) and the one form of a REG_DWORD.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace autologon {

// Opens a key under HKEY_LOCAL_MACHINE for reading, in the 64-bit view.
platform::Status OpenMachineKey(const char* subKey, platform::UniqueKey* key);
// A string value (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ) of such a key in
// UTF-16, up to its first NUL for REG_SZ and REG_EXPAND_SZ; a REG_MULTI_SZ
// keeps its inner NULs. False when absent, of another type or unreadable.
bool ReadMachineString(const char* subKey, const char16_t* name, std::uint32_t* type,
                       platform::Buffer<char16_t>* text);
// A REG_DWORD of such a key.
bool ReadMachineDword(const char* subKey, const char* name, std::uint32_t* value);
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
// The bytes of a REG_DWORD.
struct DwordBytes {
  char bytes[4];
  std::string_view view() const { return {bytes, sizeof bytes}; }
};
inline DwordBytes DwordBytesOf(std::uint32_t value) {
  return {{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
           static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)}};
}

}  // namespace autologon
