// Func_Reg: name a registry key by one text path and write or delete one
// value under it with one call. Every call opens the key, does its one thing
// and closes it again; no handle outlives a call.
#pragma once

#include "platform/Buffer.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Func_Reg {

// Bytes in the ANSI code page, not owned; may hold NUL.
using Text = std::string_view;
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

RootKey RootKeyByName(Text name);
// subKey is a part of path.
bool SplitKeyPath(Text path, RootKey* root, Text* subKey);
// A part of value: no copy is made, so a password leaves none behind.
Text FirstLineOf(Text value);
// The same rule for a UTF-16 text.
std::u16string_view FirstLineOf(std::u16string_view value);

RegResult WriteRegValue(Text path, Text valueName, std::uint32_t valueType, Text data,
                        RegView view = RegView::Default);
RegResult WriteRegString(Text path, Text valueName, Text value,
                         RegView view = RegView::Default);
RegResult DeleteRegValue(Text path, Text valueName, RegView view = RegView::Default);
// Opens an existing key for reading and gives one value's type and its
// stored bytes exactly (a string keeps its NUL). Creates nothing.
RegResult ReadRegValue(Text path, Text valueName, std::uint32_t* valueType,
                       platform::Buffer<char>* data, RegView view = RegView::Default);

}  // namespace Func_Reg
