// What a DSC v3 engine hands "velmora-cli dsc": one JSON object on standard
// input, read by a well-kept library (RapidJSON) into the instance the
// operations take.
#pragma once

#include "cli/PasswordInput.h"
#include "platform/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// More than any instance needs; what comes beyond is refused, not cut.
constexpr std::size_t kMaxDscInputBytes = 65536;

// The instance's properties as asked. The read-only ones (passwordStored,
// willLogOn, blockers, warnings, _inDesiredState) are taken and ignored, as
// an exported instance handed back holds them.
struct DscInstance {
  platform::Buffer<char16_t> name;      // as "on" takes it
  platform::Buffer<char16_t> password;  // wiped when it goes
  bool hasPassword = false;
  bool afterLogoff = false;
  std::uint32_t count = 0;  // 0: no count
  bool exist = true;        // _exist
  // newPassword: a password nobody knows for a local account, made on the
  // machine (on NAME --new-password); no password then.
  bool newPassword = false;
};

enum class DscInputError {
  None,
  Empty,            // no byte at all
  TooLarge,         // more than kMaxDscInputBytes
  NotJson,          // not one JSON text, or not valid UTF-8
  NotAnObject,
  UnknownProperty,  // property: the key
  WrongType,        // property: which one
  MissingName,
  EmptyName,
  BadName,          // "\name" or "A\b\c", as the command line refuses it
  BadCount,         // not 1 to 999
  BadText,          // a NUL, or a line end in the password
  TwoPasswords,     // password beside newPassword true
  ReadFailed,
};

// Why an input was refused, and the property at fault (UTF-16, from the
// input; never the password's value).
struct DscInputFault {
  DscInputError error = DscInputError::None;
  platform::Buffer<char16_t> property;
};

// The whole of standard input, at most kMaxDscInputBytes, in memory wiped
// when it goes.
DscInputError ReadDscInput(ReadInput read, void* context, platform::Buffer<char>* bytes);

// Reads one JSON object into instance. Every copy made of a text (the
// password's too) is wiped when it is freed.
bool ParseDscInstance(std::string_view json, DscInstance* instance, DscInputFault* fault);

}  // namespace cli
