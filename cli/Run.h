// Running one command line: the actions behind "on" and "off", the status
// read, and what each outcome means for a script.
#pragma once

#include "autologon/AutoLogon.h"
#include "cli/CommandLine.h"
#include "cli/DscInput.h"
#include "cli/Output.h"
#include "cli/PasswordInput.h"
#include "platform/Buffer.h"

#include <string_view>

namespace cli {

// An action's outcome for a script: the exit code and the line it prints.
// The Chinese line is the window's status text itself.
int ExitCodeOf(autologon::AutoLogonStatus status);
void AppendStatusLine(autologon::AutoLogonStatus status, Language language, Text* out);
// A switch's outcome: its line, and when it failed what failed (the step and
// Windows' error, a password left stored, a hint for a plain name), ending in
// a line end. Gives the exit code.
int WriteOutcome(autologon::AutoLogonStatus status, const autologon::SwitchFailure& failure,
                 std::u16string_view name, Language language, Text* line);

// The console half, handed in by the program (and by tests).
struct Io {
  void* context = nullptr;
  // The password, from standard input (DecodePasswordInput) or asked for;
  // InputError::None when one was read. Run says why not.
  InputError (*readPassword)(void* context, Language language,
                             platform::Buffer<char16_t>* password) = nullptr;
  void (*write)(void* context, bool toError, std::u16string_view text) = nullptr;
  // With --new-password: whether standard input, when it is no console, holds
  // anything (a password piped as well), read no further than its first line
  // and wiped. Never asks at a console.
  bool (*inputPiped)(void* context) = nullptr;
  // The whole of standard input, for "dsc" (ReadDscInput).
  DscInputError (*readInput)(void* context, platform::Buffer<char>* bytes) = nullptr;
};

// Runs one parsed command line and gives the exit code. A usage error
// touches nothing.
int Run(const Arguments& arguments, Language language, const Io& io);

}  // namespace cli
