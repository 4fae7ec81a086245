// velmora-cli's console half for the native tests: a password typed or
// piped, and what the program says, kept.
#pragma once

#include "cli/CommandLine.h"
#include "cli/PasswordInput.h"
#include "cli/Run.h"

#include <algorithm>
#include <cstddef>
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
  // Or, when not empty, these writes of a pipe, each read apart ("" is a
  // zero-length write).
  std::vector<std::string> writes;
  std::size_t nextWrite = 0;
  int passwordReads = 0;
  std::u16string out;
  std::u16string err;

  // One write per read, as a pipe hands them over when the reader waits.
  static cli::ReadResult ReadWrite(void* context, char* data, std::size_t size,
                                   std::size_t* got) {
    auto* self = static_cast<FakeConsole*>(context);
    *got = 0;
    if (self->nextWrite == self->writes.size()) return cli::ReadResult::End;
    std::string& write = self->writes[self->nextWrite];
    *got = write.size() < size ? write.size() : size;
    std::copy(write.begin(), write.begin() + static_cast<std::ptrdiff_t>(*got), data);
    write.erase(0, *got);
    if (write.empty()) ++self->nextWrite;
    return cli::ReadResult::Data;
  }

  cli::Io Io() {
    cli::Io io;
    io.context = this;
    io.readPassword = [](void* context, cli::Language, platform::Buffer<char16_t>* read) {
      auto* self = static_cast<FakeConsole*>(context);
      ++self->passwordReads;
      if (!self->writes.empty() || self->piped) {
        if (self->writes.empty()) self->writes = {*self->piped};
        return cli::ReadPasswordInput(ReadWrite, self, read);
      }
      if (!self->givesPassword) return cli::InputError::ReadFailed;
      return read->Assign(self->password) ? cli::InputError::None : cli::InputError::ReadFailed;
    };
    io.inputPiped = [](void* context) {
      auto* self = static_cast<FakeConsole*>(context);
      if (self->writes.empty() && !self->piped) return false;
      ++self->passwordReads;
      if (self->writes.empty()) self->writes = {*self->piped};
      platform::Buffer<char16_t> read;
      const cli::InputError error = cli::ReadPasswordInput(ReadWrite, self, &read);
      return error != cli::InputError::Empty && error != cli::InputError::ReadFailed;
    };
    io.readInput = [](void* context, platform::Buffer<char>* bytes) {
      auto* self = static_cast<FakeConsole*>(context);
      if (self->writes.empty()) self->writes = {self->piped.value_or("")};
      return cli::ReadDscInput(ReadWrite, self, bytes);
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
