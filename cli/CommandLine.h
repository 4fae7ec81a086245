// velmora-cli's command line: what it asks for, and the usage it shows.
#pragma once

#include "cli/Output.h"

#include <cstdint>
#include <string_view>

namespace cli {

enum class Command { Help, On, Off, Status, Check, Dsc };

// "dsc get|test|set|export": a DSC v3 resource's operations (Dsc.h).
enum class DscOperation { Get, Test, Set, Export };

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
  BadCount,        // --count without a whole number from 1 to 999
  NeedsNewPassword,   // --rotate or --create without --new-password
  TwoPasswordChecks,  // check with both --with-password and --new-password
  BadDscOperation,  // dsc without get, test, set or export
};

struct Arguments {
  Command command = Command::Help;
  UsageError error = UsageError::None;
  // The argument at fault, for UnknownCommand and UnknownOption only.
  std::u16string_view offending;
  std::u16string_view userName;  // on, check
  bool afterLogoff = false;      // on, check
  bool json = false;             // status, check, on, off
  bool verify = false;           // status
  std::uint32_t logonCount = 0;  // on, check: --count N; 0 when not given
  bool noReplace = false;        // on
  bool withPassword = false;     // check
  bool newPassword = false;      // on, check: a password nobody knows
  bool rotate = false;           // on --new-password: a new one even when it stands
  bool create = false;           // on --new-password: make the account when there is none
  DscOperation dscOperation = DscOperation::Get;  // dsc
};

// args are the arguments after the program name.
Arguments ParseArguments(int count, const char16_t* const* args);

void WriteUsage(Language language, Text* out);
// The reason, then the usage.
void WriteUsageError(const Arguments& arguments, Language language, Text* out);

}  // namespace cli
