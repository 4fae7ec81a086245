// velmora-cli's command line: what it asks for, and the usage it shows.
#pragma once

#include "cli/Output.h"

#include <string_view>

namespace cli {

enum class Command { Help, On, Off, Status };

enum class UsageError {
  None,
  NoCommand,
  UnknownCommand,
  UnknownOption,
  MissingName,
  EmptyName,
  BadName,         // "\name" or "A\b\c": no account Winlogon could pair
  ExtraArgument,   // never repeated back: it may be a password
  PasswordOption,  // --password and the like; never repeated back either
};

struct Arguments {
  Command command = Command::Help;
  UsageError error = UsageError::None;
  // The argument at fault, for UnknownCommand and UnknownOption only.
  std::u16string_view offending;
  std::u16string_view userName;  // on
  bool afterLogoff = false;      // on
  bool json = false;             // status
  bool verify = false;           // status
};

// args are the arguments after the program name.
Arguments ParseArguments(int count, const char16_t* const* args);

void WriteUsage(Language language, Text* out);
// The reason, then the usage.
void WriteUsageError(const Arguments& arguments, Language language, Text* out);

}  // namespace cli
