// velmora-cli's console half for the native tests: a password typed or
// piped, and what the program says, kept.
#pragma once

#include "cli/CommandLine.h"
#include "cli/PasswordInput.h"
#include "cli/Run.h"

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A console whose input is a set password, or piped bytes, and whose output
// is kept.
struct FakeConsole {
  bool givesPassword = true;
  std::u16string password = u"s3cret-密码";
  std::optional<std::string> piped;  // standard input is these bytes
  int passwordReads = 0;
  std::u16string out;
  std::u16string err;

  cli::Io Io() {
    cli::Io io;
    io.context = this;
    io.readPassword = [](void* context, cli::Language, platform::Buffer<char16_t>* read) {
      auto* self = static_cast<FakeConsole*>(context);
      ++self->passwordReads;
      if (self->piped) return cli::DecodePasswordInput(*self->piped, read);
      if (!self->givesPassword) return cli::InputError::ReadFailed;
      return read->Assign(self->password) ? cli::InputError::None : cli::InputError::ReadFailed;
    };
    io.write = [](void* context, bool toError, std::u16string_view text) {
      auto* self = static_cast<FakeConsole*>(context);
      (toError ? self->err : self->out).append(text);
    };
    return io;
  }
};

inline int RunLine(const std::vector<std::u16string>& args, FakeConsole* console,
            cli::Language language = cli::Language::English) {
  std::vector<const char16_t*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  const cli::Arguments parsed = cli::ParseArguments(static_cast<int>(argv.size()), argv.data());
  return cli::Run(parsed, language, console->Io());
}

}  // namespace testing_support
