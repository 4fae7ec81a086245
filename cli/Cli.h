// velmora-cli without the console: the command line, what each outcome means
// for a script, the texts, the JSON. Nothing here calls the operating system
// except through the actions, so all of it also builds and runs natively.
#pragma once

#include "autologon/AutoLogon.h"
#include "autologon/AutoLogonState.h"
#include "platform/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

enum class Language { English, Chinese };
// Chinese for every Chinese UI language (primary language 0x04), else English.
Language LanguageOf(std::uint16_t uiLanguage);

// What a script reads from the process.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  // also: status found auto-logon off
  kExitUsage = 2,
  kExitNeedsAdministrator = 3,
  kExitRefused = 4,  // Windows refused the name or password
  kExitUnsavable = 5,
};

// Growable UTF-16 text in C runtime memory (the program links no C++
// library). After a failed allocation it stays as it was and reports it.
class Text {
 public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  void Append(std::u16string_view text);
  void Append(char16_t c) { Append(std::u16string_view(&c, 1)); }
  // 7-bit text only.
  void AppendAscii(std::string_view text);
  void AppendNumber(std::uint32_t number);

  std::u16string_view view() const { return {data_ != nullptr ? data_ : u"", size_}; }
  bool failed() const { return failed_; }

 private:
  bool Reserve(std::size_t size);
  char16_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

enum class Command { Help, On, Off, Status };

enum class UsageError {
  None,
  NoCommand,
  UnknownCommand,
  UnknownOption,
  MissingName,
  EmptyName,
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
};

// args are the arguments after the program name.
Arguments ParseArguments(int count, const char16_t* const* args);

// An action's outcome for a script: the exit code and the line it prints.
// The Chinese line is the window's status text itself.
int ExitCodeOf(autologon::AutoLogonStatus status);
std::u16string_view StatusLine(autologon::AutoLogonStatus status, Language language);

// What the next start-up meets, in the order status prints them.
enum class Blocker { LegalNotice, NoUserName, LogonCount, ClearTextPassword, Wow6432Node };
constexpr std::size_t kBlockerCount = 5;
// The names "status --json" lists.
std::string_view BlockerName(Blocker blocker);
// Fills blockers, returns how many apply.
std::size_t BlockersOf(const autologon::AutoLogonState& state, Blocker (&blockers)[kBlockerCount]);
// Whether the next start-up logs someone on by itself.
bool WillLogOn(const autologon::AutoLogonState& state);
int StatusExitCode(const autologon::AutoLogonState& state);

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out);
void WriteStatusReport(const autologon::AutoLogonState& state, Language language, Text* out);

void WriteUsage(Language language, Text* out);
// The reason, then the usage.
void WriteUsageError(const Arguments& arguments, Language language, Text* out);

// The password line of bytes read from a pipe or file: without a leading
// UTF-8 byte order mark, cut before the first LF, without the CR before it.
std::string_view PasswordLineOf(std::string_view bytes);

// UTF-16 to UTF-8 for a redirected stream, each LF as CR LF; an unpaired
// surrogate becomes U+FFFD. False when memory runs out.
bool EncodeUtf8(std::u16string_view text, platform::Buffer<char>* out);

// The console half, handed in by the program (and by tests).
struct Io {
  void* context = nullptr;
  // The password, from standard input or asked for; false when none could
  // be read (the reason is already printed).
  bool (*readPassword)(void* context, Language language,
                       platform::Buffer<char16_t>* password) = nullptr;
  void (*write)(void* context, bool toError, std::u16string_view text) = nullptr;
};

// Runs one parsed command line and gives the exit code. A usage error
// touches nothing.
int Run(const Arguments& arguments, Language language, const Io& io);

}  // namespace cli
