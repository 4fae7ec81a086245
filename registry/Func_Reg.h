// Func_Reg: name a registry key by one text path and write or delete one
// value under it with one call. Every call opens the key, does its one thing
// and closes it again; no handle outlives a call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Func_Reg {

// Bytes in the ANSI code page; may hold NUL.
using Text = std::string;
// A predefined root key, 0x80000000 + n; 0 means none.
using RootKey = std::uint32_t;

constexpr std::uint32_t REG_SZ_TYPE = 1;

// Which registry view a 32-bit process opens. Default adds no flag; Registry64
// adds KEY_WOW64_64KEY so that HKLM\SOFTWARE is not redirected to WOW6432Node.
enum class RegView : std::uint32_t { Default = 0, Registry64 = 0x0100 };

// The outcome of one registry operation: true when the last registry call
// returned ERROR_SUCCESS; otherwise error holds the Windows error code.
struct RegResult {
  std::uint32_t error = 0;
  explicit operator bool() const { return error == 0; }
};

// Position n holds the name of root key 0x80000000 + n.
extern const std::array<const char*, 7> RootKeyNames;

RootKey RootKeyByName(const Text& name);
bool SplitKeyPath(const Text& path, RootKey* root, Text* subKey);
Text FirstLineOf(const Text& value);

RegResult WriteRegValue(const Text& path, const Text& valueName, std::uint32_t valueType,
                        const Text& data, RegView view = RegView::Default);
RegResult WriteRegString(const Text& path, const Text& valueName, const Text& value,
                         RegView view = RegView::Default);
RegResult DeleteRegValue(const Text& path, const Text& valueName,
                         RegView view = RegView::Default);

}  // namespace Func_Reg
