/*
 * Parses the command line, runs one command and turns its result into text and an exit code.
 * ParseArguments yields an Arguments value that holds either a command or a usage error, and Run
 * acts on it. On and off go through the autologon library and come back as a status, which
 * kOutcomes maps to a line and a code; status reads the state and writes it as a report or as
 * JSON. Output is collected in a Text and leaves through the callbacks in Io, so nothing here
 * touches a console directly.
 */
#include "Cli.h"

#include "velmora/Version.h"

#include <cstdlib>

namespace cli {

using autologon::AutoLogonState;
using autologon::AutoLogonStatus;

// The low ten bits of a Windows language identifier are the primary language, so every Chinese
// variant matches: 0x0804 & 0x3ff is 0x04. 0x0409 gives 0x09 and so English, as does everything
// else.
Language LanguageOf(std::uint16_t uiLanguage) {
  constexpr std::uint16_t kLangChinese = 0x04;
  return (uiLanguage & 0x3ff) == kLangChinese ? Language::Chinese : Language::English;
}

// ---------------------------------------------------------------------------
// Text

Text::~Text() { std::free(data_); }

// Doubles from at least 64 characters until size fits, so many small appends cause few
// reallocations: from empty, 200 characters give 64, 128, 256.
bool Text::Reserve(std::size_t size) {
  if (size <= capacity_) return true;
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity < size) {
    // Stops before the doubled capacity, counted in bytes, would overflow.
    if (capacity > SIZE_MAX / 2 / sizeof(char16_t)) return false;
    capacity *= 2;
  }
  void* grown = std::realloc(data_, capacity * sizeof(char16_t));
  // A failed realloc leaves the old block alone, so data_, its contents and capacity_ remain
  // valid.
  if (grown == nullptr) return false;
  data_ = static_cast<char16_t*>(grown);
  capacity_ = capacity;
  return true;
}

// Adds the piece whole or not at all; when there is no room, failed_ is set and the earlier text
// stays. text must not view this object's own buffer, because Reserve may move it.
void Text::Append(std::u16string_view text) {
  if (text.empty()) return;
  // The first test keeps the sum in the second from wrapping round.
  if (text.size() > SIZE_MAX - size_ || !Reserve(size_ + text.size()) || data_ == nullptr) {
    failed_ = true;
    return;
  }
  for (char16_t c : text) data_[size_++] = c;
}

void Text::AppendAscii(std::string_view text) {
  // The step through unsigned char keeps a byte above 0x7f from being sign-extended where char is
  // signed.
  for (char c : text) Append(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void Text::AppendNumber(std::uint32_t number) {
  // The largest 32-bit number, 4294967295, has ten digits.
  char16_t digits[10];
  std::size_t count = 0;
  // Digits come out last first: 305 is stored as 5, 0, 3 and then appended from the end. The test
  // comes after the body so that 0 still gives one digit.
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) Append(digits[--count]);
}

// ---------------------------------------------------------------------------
// The command line

namespace {

// Touches A to Z only, so the comparison of commands and options does not depend on a locale.
char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// lower is lower-case ASCII.
bool IsNoCase(std::u16string_view text, std::string_view lower) {
  // Equal lengths let one index run over both texts.
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

// A lone "-" or "/" is an option as well. A user name that begins with either has to follow "--".
bool IsOption(std::u16string_view arg) {
  return !arg.empty() && (arg[0] == u'-' || arg[0] == u'/');
}

bool IsHelp(std::u16string_view arg) {
  return IsNoCase(arg, "--help") || IsNoCase(arg, "-h") || IsNoCase(arg, "/?");
}

// --password, -p, --pw, /p:..., -Password, --secret: anything that looks like
// a way to hand over a password, so that a script that tries fails at once.
bool IsPasswordOption(std::u16string_view arg) {
  // Words without a leading dash or slash are left alone, so a user called peter is accepted while
  // -peter is not.
  if (!IsOption(arg)) return false;
  std::size_t start = 0;
  while (start < arg.size() && (arg[start] == u'-' || arg[start] == u'/')) ++start;
  // Nothing but dashes or slashes, such as the "--" that ends the options.
  if (start == arg.size()) return false;
  const char16_t first = LowerAscii(arg[start]);
  // The first letter is enough, so every option that starts with p is refused, whatever it goes on
  // to say.
  if (first == u'p') return true;
  std::size_t end = start;
  while (end < arg.size() && arg[end] != u'=' && arg[end] != u':') ++end;
  // The name ends at "=" or ":", so --secret=abc is recognised, while --secrets is another option.
  return IsNoCase(std::u16string_view(arg.data() + start, end - start), "secret");
}

// Works on a copy and keeps the command found so far. offending is a view into the argument
// strings, which must outlive the result.
Arguments Fail(Arguments arguments, UsageError error, std::u16string_view offending = {}) {
  arguments.error = error;
  arguments.offending = offending;
  return arguments;
}

std::u16string_view ViewOf(const char16_t* arg) {
  return arg != nullptr ? std::u16string_view(arg) : std::u16string_view();
}

}  // namespace

// args starts at the command; the program's name is not among them. The first error found is the
// one returned.
Arguments ParseArguments(int count, const char16_t* const* args) {
  Arguments parsed;
  if (count <= 0) return Fail(parsed, UsageError::NoCommand);
  for (int i = 0; i < count; ++i) {
    // The whole line is searched before anything else is looked at, even behind "--", so this
    // error wins over all others. The argument is not passed on, and the message therefore cannot
    // repeat a password.
    if (IsPasswordOption(ViewOf(args[i]))) return Fail(parsed, UsageError::PasswordOption);
  }

  const std::u16string_view command = ViewOf(args[0]);
  if (IsHelp(command)) {
    parsed.command = Command::Help;
    // Help stands alone: "--help on" is an error.
    return count == 1 ? parsed : Fail(parsed, UsageError::ExtraArgument);
  }
  if (IsNoCase(command, "on")) {
    parsed.command = Command::On;
  } else if (IsNoCase(command, "off")) {
    parsed.command = Command::Off;
  } else if (IsNoCase(command, "status")) {
    parsed.command = Command::Status;
  } else {
    // The offending word goes along for WriteUsageError to quote.
    return Fail(parsed, IsOption(command) ? UsageError::UnknownOption : UsageError::UnknownCommand,
                command);
  }

  bool haveName = false;
  // Set by "--" after on; from there a word such as "-joe" is taken as the name.
  bool optionsEnded = false;
  for (int i = 1; i < count; ++i) {
    const std::u16string_view arg = ViewOf(args[i]);
    // Each option belongs to one command: --json after on is unknown, and off takes none at all.
    if (!optionsEnded && IsOption(arg)) {
      if (parsed.command == Command::On && IsNoCase(arg, "--")) {
        optionsEnded = true;
      } else if (parsed.command == Command::On && IsNoCase(arg, "--after-logoff")) {
        parsed.afterLogoff = true;
      } else if (parsed.command == Command::Status && IsNoCase(arg, "--json")) {
        parsed.json = true;
      } else {
        return Fail(parsed, UsageError::UnknownOption, arg);
      }
    } else if (parsed.command == Command::On && !haveName) {
      haveName = true;
      parsed.userName = arg;
    } else {
      // Reached by a second name, or by any plain word after off or status. The word itself is not
      // handed on, so the message does not repeat it.
      return Fail(parsed, UsageError::ExtraArgument);
    }
  }
  if (parsed.command == Command::On) {
    // No name at all is told apart from an empty one, as a script passes with on "".
    if (!haveName) return Fail(parsed, UsageError::MissingName);
    if (parsed.userName.empty()) return Fail(parsed, UsageError::EmptyName);
  }
  return parsed;
}

// ---------------------------------------------------------------------------
// Outcomes

namespace {

// Holds the English line only; StatusLine takes the Chinese one from autologon::StatusTextW.
struct Outcome {
  AutoLogonStatus status;
  int exitCode;
  std::u16string_view english;
};

// In the order of the enumeration; a new status without its row fails the
// build below.
constexpr Outcome kOutcomes[] = {
    {AutoLogonStatus::EmptyUserName, kExitUsage, u"Note: the system user cannot be empty!"},
    {AutoLogonStatus::SwitchedOn, kExitOk,
     u"Note: setting the system to log on automatically succeeded!"},
    {AutoLogonStatus::SwitchedOff, kExitOk,
     u"Note: cancelling the system's automatic logon succeeded!"},
    {AutoLogonStatus::NeedsAdministrator, kExitNeedsAdministrator,
     u"Note: administrator rights are needed, please run as administrator!"},
    {AutoLogonStatus::SwitchOnFailed, kExitFailed,
     u"Note: setting the system to log on automatically failed!"},
    {AutoLogonStatus::SwitchOffFailed, kExitFailed,
     u"Note: cancelling the system's automatic logon failed!"},
    {AutoLogonStatus::UnsavableCharacter, kExitUnsavable,
     u"Note: the user name holds a character that cannot be saved!"},
    {AutoLogonStatus::WrongPassword, kExitRefused,
     u"Note: the user name or password is incorrect, nothing was changed!"},
    {AutoLogonStatus::SwitchedOnButNotice, kExitOk,
     u"Note: set, but the logon notice will stop automatic logon!"},
};
static_assert(sizeof(kOutcomes) / sizeof(kOutcomes[0]) == autologon::kAutoLogonStatusCount,
              "every status needs its exit code and line");

// OutcomeOf uses the status as an index, so two swapped rows would give wrong codes and lines. The
// check of the count cannot notice that; this one does, at compile time.
constexpr bool InOrder() {
  for (std::size_t i = 0; i < sizeof(kOutcomes) / sizeof(kOutcomes[0]); ++i) {
    if (static_cast<std::size_t>(kOutcomes[i].status) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "rows follow the enumeration");

// A value outside the enumeration gives null, which callers must handle. A negative one becomes a
// very large index and is caught by the same test.
const Outcome* OutcomeOf(AutoLogonStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < autologon::kAutoLogonStatusCount ? &kOutcomes[index] : nullptr;
}

}  // namespace

int ExitCodeOf(AutoLogonStatus status) {
  const Outcome* outcome = OutcomeOf(status);
  // An unknown status counts as a failure, so it cannot pass for success.
  return outcome != nullptr ? outcome->exitCode : kExitFailed;
}

std::u16string_view StatusLine(AutoLogonStatus status, Language language) {
  const Outcome* outcome = OutcomeOf(status);
  if (outcome == nullptr) return {};
  return language == Language::Chinese ? autologon::StatusTextW(status) : outcome->english;
}

// ---------------------------------------------------------------------------
// Status

std::string_view BlockerName(Blocker blocker) {
  switch (blocker) {
    case Blocker::LegalNotice: return "legal-notice";
    case Blocker::NoUserName: return "no-user-name";
    case Blocker::LogonCount: return "logon-count";
    case Blocker::ClearTextPassword: return "clear-text-password";
    case Blocker::Wow6432Node: return "wow6432node";
  }
  return {};
}

namespace {

// A value that exists but is empty names nobody, so both conditions are needed.
bool HasUserName(const AutoLogonState& state) {
  return state.hasUserName && !state.userName.empty();
}

}  // namespace

// Each blocker is added at most once, so kBlockerCount places are enough; the order here is the
// order in the report and the JSON.
std::size_t BlockersOf(const AutoLogonState& state, Blocker (&blockers)[kBlockerCount]) {
  std::size_t count = 0;
  if (state.legalNotice) blockers[count++] = Blocker::LegalNotice;
  // A missing name is reported only while auto-logon is on. The other findings are listed even
  // when it is off.
  if (state.autoAdminLogon && !HasUserName(state)) blockers[count++] = Blocker::NoUserName;
  if (state.hasAutoLogonCount) blockers[count++] = Blocker::LogonCount;
  if (state.clearTextPassword) blockers[count++] = Blocker::ClearTextPassword;
  if (state.wow6432Node) blockers[count++] = Blocker::Wow6432Node;
  return count;
}

// Narrower than "no blockers": a count, a clear-text password or values in the 32-bit view do not
// make this false. A machine that is on for kiosk with a count of 3 gives true and still lists
// logon-count.
bool WillLogOn(const AutoLogonState& state) {
  return state.autoAdminLogon && HasUserName(state) && !state.legalNotice;
}

// Follows the switch alone, not WillLogOn: auto-logon that is on but held up by a notice still
// gives kExitOk.
int StatusExitCode(const AutoLogonState& state) {
  return state.autoAdminLogon ? kExitOk : kExitFailed;
}

// Writes the text in quotes, using ASCII characters only, so the JSON reads the same in any code
// page that contains ASCII.
void AppendJsonString(std::u16string_view text, Text* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->Append(u'"');
  for (char16_t c : text) {
    switch (c) {
      case u'"': out->AppendAscii("\\\""); break;
      case u'\\': out->AppendAscii("\\\\"); break;
      case u'\b': out->AppendAscii("\\b"); break;
      case u'\f': out->AppendAscii("\\f"); break;
      case u'\n': out->AppendAscii("\\n"); break;
      case u'\r': out->AppendAscii("\\r"); break;
      case u'\t': out->AppendAscii("\\t"); break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out->AppendAscii("\\u");
          for (int shift = 12; shift >= 0; shift -= 4) {
            out->Append(static_cast<char16_t>(kHex[(c >> shift) & 0xf]));
          }
        } else {
          out->Append(c);
        }
    }
  }
  out->Append(u'"');
}

namespace {

void JsonKey(std::string_view key, Text* out) {
  // One character means that only the opening brace is there, so the first key gets no comma. This
  // works only when out holds nothing but the object being written. Keys are not escaped and must
  // be plain words.
  if (out->view().size() > 1) out->Append(u',');
  out->Append(u'"');
  out->AppendAscii(key);
  out->AppendAscii("\":");
}

void JsonBool(std::string_view key, bool value, Text* out) {
  JsonKey(key, out);
  out->AppendAscii(value ? "true" : "false");
}

// Tells an absent value, null, from one that is present but empty, "".
void JsonString(std::string_view key, bool present, const platform::Buffer<char16_t>& value,
                Text* out) {
  JsonKey(key, out);
  if (present) {
    AppendJsonString(value.view(), out);
  } else {
    out->AppendAscii("null");
  }
}

}  // namespace

void WriteStatusJson(const AutoLogonState& state, Text* out) {
  // Built apart from out, because JsonKey judges by the length of the text whether a comma is due;
  // anything already in out would put one before the first key.
  Text json;
  json.Append(u'{');
  JsonBool("autoAdminLogon", state.autoAdminLogon, &json);
  JsonString("userName", state.hasUserName, state.userName, &json);
  JsonString("domainName", state.hasDomainName, state.domainName, &json);
  JsonBool("forceAutoLogon", state.forceAutoLogon, &json);
  JsonKey("autoLogonCount", &json);
  if (state.hasAutoLogonCount) {
    json.AppendNumber(state.autoLogonCount);
  } else {
    json.AppendAscii("null");
  }
  JsonBool("clearTextPassword", state.clearTextPassword, &json);
  JsonBool("legalNotice", state.legalNotice, &json);
  JsonBool("wow6432Node", state.wow6432Node, &json);
  JsonBool("willLogOn", WillLogOn(state), &json);
  JsonKey("blockers", &json);
  json.Append(u'[');
  Blocker blockers[kBlockerCount];
  // Every entry is also a reason given in the report; an array without entries is written as [].
  const std::size_t count = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) json.Append(u',');
    json.Append(u'"');
    json.AppendAscii(BlockerName(blockers[i]));
    json.Append(u'"');
  }
  json.AppendAscii("]}\n");
  out->Append(json.view());
}

namespace {

// One message in both languages, so that a translation stands next to its original.
struct Phrase {
  std::u16string_view english;
  std::u16string_view chinese;
  std::u16string_view In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};

constexpr Phrase kOnWillLogOn = {u"Auto-logon is on: the next start-up logs on as ",
                                 u"自动登录：已开启，下次启动将以此账户登录："};
constexpr Phrase kOnButBlocked = {u"Auto-logon is on, but the next start-up will not log anyone on.",
                                  u"自动登录：已开启，但下次启动不会自动登录任何人。"};
constexpr Phrase kOff = {u"Auto-logon is off: the next start-up shows the logon screen.",
                         u"自动登录：已关闭，下次启动将显示登录界面。"};
constexpr Phrase kAccount = {u"Account: ", u"账户："};
constexpr Phrase kNoAccount = {u"(none set)", u"（未设置）"};
constexpr Phrase kForce = {u"Log on again after each log-off (ForceAutoLogon): ",
                           u"注销后重新自动登录（ForceAutoLogon）："};
constexpr Phrase kYes = {u"yes", u"是"};
constexpr Phrase kNo = {u"no", u"否"};
constexpr Phrase kCount = {u"Start-ups left before Windows switches it off (AutoLogonCount): ",
                           u"Windows 关闭自动登录前剩余的启动次数（AutoLogonCount）："};
constexpr Phrase kInTheWay = {u"What stands in the way:", u"妨碍因素："};
constexpr Phrase kNothingInTheWay = {u"Nothing stands in the way.", u"没有妨碍因素。"};

// Indexed by the value of the Blocker, so the rows must stay in the order of that enumeration; a
// row out of place would print the advice for another blocker.
constexpr Phrase kBlockerHelp[kBlockerCount] = {
    {u"a logon notice (LegalNoticeCaption or LegalNoticeText under Winlogon or "
     u"Policies\\System) stops auto-logon at start-up. To clear it, empty both values, or "
     u"remove the notice from the policy \"Interactive logon: Message title/text for users "
     u"attempting to log on\".",
     u"登录声明（Winlogon 或 Policies\\System 下的 LegalNoticeCaption 或 LegalNoticeText）"
     u"会在启动时阻止自动登录。清除方法：清空这两个值，或在组策略“交互式登录: "
     u"试图登录的用户的消息标题/文本”中删除声明。"},
    {u"DefaultUserName is not set, so Winlogon has no one to log on. To clear it, run "
     u"velmora-cli on NAME.",
     u"未设置 DefaultUserName，Winlogon 不知道以谁登录。清除方法：运行 velmora-cli on 用户名。"},
    {u"AutoLogonCount is set: Windows lowers it at each start-up and switches auto-logon off "
     u"at 0. To clear it, run velmora-cli on NAME again (it deletes the count).",
     u"已设置 AutoLogonCount：Windows 每次启动将其减一，减到 0 时关闭自动登录。"
     u"清除方法：再次运行 velmora-cli on 用户名（会删除该计数）。"},
    {u"a clear-text DefaultPassword value under Winlogon is readable by every local user. To "
     u"clear it, run velmora-cli on NAME (the password goes to the LSA store and the value is "
     u"deleted) or velmora-cli off.",
     u"Winlogon 下有明文 DefaultPassword 值，所有本地用户都能读取。清除方法：运行 "
     u"velmora-cli on 用户名（密码改存 LSA 并删除该值）或 velmora-cli off。"},
    {u"auto-logon values sit in the 32-bit view (WOW6432Node), where Winlogon never looks. To "
     u"clear them, delete each with reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows "
     u"NT\\CurrentVersion\\Winlogon\" /v NAME /reg:32, then run velmora-cli on NAME.",
     u"有自动登录值位于 32 位视图（WOW6432Node）中，Winlogon 从不读取。清除方法：用 reg delete "
     u"\"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\" /v 值名 /reg:32 "
     u"逐个删除，再运行 velmora-cli on 用户名。"},
};

void AppendAccount(const AutoLogonState& state, Language language, Text* out) {
  if (!HasUserName(state)) {
    out->Append(kNoAccount.In(language));
    return;
  }
  // Winlogon pairs the domain with a plain name; a name@domain carries its own.
  const bool upn = state.userName.view().find(u'@') != std::u16string_view::npos;
  // Domain TESTPC and name kiosk give TESTPC\kiosk. With kiosk@example as the name, the domain is
  // left out even when one is stored.
  if (state.hasDomainName && !state.domainName.empty() && !upn) {
    out->Append(state.domainName.view());
    out->Append(u'\\');
  }
  out->Append(state.userName.view());
}

}  // namespace

// The first line answers what the next start-up does; the account, the log-off setting, the count
// if there is one, and the blockers follow. All wording is in the chosen language except the
// blocker names, which are the same words as in the JSON.
void WriteStatusReport(const AutoLogonState& state, Language language, Text* out) {
  if (WillLogOn(state)) {
    out->Append(kOnWillLogOn.In(language));
    AppendAccount(state, language, out);
    out->Append(language == Language::Chinese ? u"。" : u".");
  } else {
    // Getting here with the switch on means that there is no user name or that a notice stands.
    out->Append((state.autoAdminLogon ? kOnButBlocked : kOff).In(language));
  }
  out->Append(u'\n');
  out->Append(kAccount.In(language));
  // Printed whatever the switch says, so an account left behind while auto-logon is off shows up
  // too.
  AppendAccount(state, language, out);
  out->Append(u'\n');
  out->Append(kForce.In(language));
  out->Append((state.forceAutoLogon ? kYes : kNo).In(language));
  out->Append(u'\n');
  if (state.hasAutoLogonCount) {
    out->Append(kCount.In(language));
    out->AppendNumber(state.autoLogonCount);
    out->Append(u'\n');
  }
  Blocker blockers[kBlockerCount];
  const std::size_t count = BlockersOf(state, blockers);
  if (count == 0) {
    // With the switch off, the report ends without this line, since "nothing stands in the way"
    // would read as if a logon were coming.
    if (state.autoAdminLogon) {
      out->Append(kNothingInTheWay.In(language));
      out->Append(u'\n');
    }
    return;
  }
  out->Append(kInTheWay.In(language));
  out->Append(u'\n');
  for (std::size_t i = 0; i < count; ++i) {
    out->AppendAscii("  ");
    out->AppendAscii(BlockerName(blockers[i]));
    out->AppendAscii(": ");
    // The cast matches the table's row order to the enumeration.
    out->Append(kBlockerHelp[static_cast<std::size_t>(blockers[i])].In(language));
    out->Append(u'\n');
  }
}

// ---------------------------------------------------------------------------
// Usage

namespace {

// Both languages spell out the exit codes, so a change to kOutcomes or StatusExitCode has to be
// carried into both texts.
constexpr Phrase kUsage = {
    u"Usage:\n"
    u"  velmora-cli on NAME [--after-logoff]  switch automatic logon on for NAME\n"
    u"                                        (name, DOMAIN\\name, .\\name or name@domain)\n"
    u"  velmora-cli off                       switch automatic logon off\n"
    u"  velmora-cli status [--json]           tell what the next start-up will do\n"
    u"  velmora-cli --help                    show this text\n"
    u"\n"
    u"The password is the first line of standard input when that is a pipe or a\n"
    u"file (UTF-8, or the console's code page), else it is asked for without echo.\n"
    u"It is never taken from the command line.\n"
    u"--after-logoff logs on again after each log-off (ForceAutoLogon).\n"
    u"\n"
    u"Exit codes: 0 done (status: auto-logon is on), 1 failed (status: it is off),\n"
    u"2 usage, 3 needs administrator, 4 name or password refused by Windows,\n"
    u"5 the user name holds a character that cannot be saved.\n",
    u"用法：\n"
    u"  velmora-cli on 用户名 [--after-logoff]  为该用户开启自动登录\n"
    u"                                        （用户名、域\\用户名、.\\用户名 或 用户名@域）\n"
    u"  velmora-cli off                       关闭自动登录\n"
    u"  velmora-cli status [--json]           说明下次启动时会发生什么\n"
    u"  velmora-cli --help                    显示本说明\n"
    u"\n"
    u"标准输入为管道或文件时，密码取其第一行（UTF-8 或控制台代码页），\n"
    u"否则以不回显的方式提示输入。密码从不取自命令行。\n"
    u"--after-logoff：每次注销后重新自动登录（ForceAutoLogon）。\n"
    u"\n"
    u"退出码：0 成功（status：自动登录已开启），1 失败（status：已关闭），\n"
    u"2 用法错误，3 需要管理员权限，4 用户名或密码被 Windows 拒绝，\n"
    u"5 用户名含有无法保存的字符。\n"};

constexpr Phrase kErrorPrefix = {u"velmora-cli: ", u"velmora-cli："};
constexpr Phrase kNoCommand = {u"no command given.", u"未给出命令。"};
constexpr Phrase kUnknownCommand = {u"unknown command: ", u"未知命令："};
constexpr Phrase kUnknownOption = {u"unknown option: ", u"未知选项："};
constexpr Phrase kMissingName = {u"\"on\" needs a user name.", u"“on”需要用户名。"};
constexpr Phrase kEmptyName = {u"the user name is empty.", u"用户名为空。"};
constexpr Phrase kExtraArgument = {u"too many arguments.", u"参数过多。"};
constexpr Phrase kPasswordOption = {
    u"a password is never taken from the command line: pipe it to standard input, or type "
    u"it when asked.",
    u"密码从不取自命令行：请经标准输入传入，或在提示时输入。"};

}  // namespace

void WriteUsage(Language language, Text* out) {
  // The compiler joins the three pieces, so VELMORA_VERSION_STRING has to be a string literal.
  out->AppendAscii("velmora-cli " VELMORA_VERSION_STRING "\n");
  out->Append(kUsage.In(language));
}

// The message comes first and the full usage follows after an empty line. The offending word is
// quoted for an unknown command or option only.
void WriteUsageError(const Arguments& arguments, Language language, Text* out) {
  out->Append(kErrorPrefix.In(language));
  switch (arguments.error) {
    case UsageError::None: break;
    case UsageError::NoCommand: out->Append(kNoCommand.In(language)); break;
    case UsageError::UnknownCommand:
      out->Append(kUnknownCommand.In(language));
      out->Append(arguments.offending);
      break;
    case UsageError::UnknownOption:
      out->Append(kUnknownOption.In(language));
      out->Append(arguments.offending);
      break;
    case UsageError::MissingName: out->Append(kMissingName.In(language)); break;
    case UsageError::EmptyName: out->Append(kEmptyName.In(language)); break;
    case UsageError::ExtraArgument: out->Append(kExtraArgument.In(language)); break;
    case UsageError::PasswordOption: out->Append(kPasswordOption.In(language)); break;
  }
  out->AppendAscii("\n\n");
  WriteUsage(language, out);
}

// ---------------------------------------------------------------------------
// Bytes

std::string_view PasswordLineOf(std::string_view bytes) {
  // The first line is returned as a view into bytes, without a copy, so it is valid only as long
  // as they are. A leading UTF-8 byte order mark is dropped, as it would otherwise become part of
  // the password.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.size() >= kBom.size() && std::string_view(bytes.data(), kBom.size()) == kBom) {
    bytes = std::string_view(bytes.data() + kBom.size(), bytes.size() - kBom.size());
  }
  std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) end = bytes.size();
  // Takes off one carriage return at the end, so "pw\r\n" and "pw\n" both give "pw". Spaces stay,
  // since they can belong to a password.
  if (end > 0 && bytes[end - 1] == '\r') --end;
  return std::string_view(bytes.data(), end);
}

// Runs the same loop twice: the first pass only counts the bytes, then the buffer is sized
// exactly, and the second pass writes. False means that the buffer could not be sized.
bool EncodeUtf8(std::u16string_view text, platform::Buffer<char>* out) {
  std::size_t size = 0;
  for (int pass = 0; pass < 2; ++pass) {
    char* data = pass == 0 ? nullptr : out->data();
    std::size_t at = 0;
    auto put = [&](std::uint32_t byte) {
      // at moves on in both passes, so the count and the writing cannot drift apart.
      if (data != nullptr) data[at] = static_cast<char>(byte);
      ++at;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::uint32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of i skips the second half.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        // Half a pair on its own has no UTF-8 form, so the replacement character takes its place.
        c = 0xFFFD;
      }
      // The texts above end their lines with a bare '\n'; it becomes the Windows line end here,
      // which the counting pass includes.
      if (c == '\n') {
        put('\r');
        put('\n');
      } else if (c < 0x80) {
        put(c);
      } else if (c < 0x800) {
        // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x7CFB becomes E7 B3 BB.
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      }
    }
    if (pass == 0) {
      size = at;
      if (!out->Resize(size)) return false;
      // For an empty text there is nothing to write, so the second pass is skipped.
      if (size == 0) return true;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// One run

namespace {

void Say(const Io& io, bool toError, const Text& text) { io.write(io.context, toError, text.view()); }

// Shared end of on and off: one line of text and the matching code. Anything but kExitOk goes to
// the error stream, so SwitchedOnButNotice, which counts as success, is written to the normal
// output.
int RunAction(AutoLogonStatus status, Language language, const Io& io) {
  const int code = ExitCodeOf(status);
  Text line;
  line.Append(StatusLine(status, language));
  line.Append(u'\n');
  Say(io, code != kExitOk, line);
  return code;
}

}  // namespace

// Returns the exit code of the process. A usage error is dealt with before the command is looked
// at, because Arguments may carry both and nothing may be changed then.
int Run(const Arguments& arguments, Language language, const Io& io) {
  if (arguments.error != UsageError::None) {
    Text usage;
    WriteUsageError(arguments, language, &usage);
    Say(io, true, usage);
    return kExitUsage;
  }
  switch (arguments.command) {
    case Command::Help: {
      Text usage;
      WriteUsage(language, &usage);
      Say(io, false, usage);
      return kExitOk;
    }
    case Command::Status: {
      AutoLogonState state;
      autologon::ReadAutoLogonState(&state);
      Text report;
      if (arguments.json) {
        WriteStatusJson(state, &report);
      } else {
        WriteStatusReport(state, language, &report);
      }
      Say(io, false, report);
      // The code depends on the state and is the same for the report and the JSON.
      return StatusExitCode(state);
    }
    case Command::Off:
      return RunAction(autologon::CancelAutoLogon(), language, io);
    case Command::On: {
      platform::Buffer<char16_t> password;
      // The password is asked for before anything is changed, so a failed read ends the run with
      // the machine as it was. No message is written here in that case.
      if (!io.readPassword(io.context, language, &password)) return kExitFailed;
      const AutoLogonStatus status =
          autologon::ApplyAutoLogonW(arguments.userName, password.view(), arguments.afterLogoff);
      // Cleared as soon as the call has returned, before any output, so the password is held no
      // longer than the switch needs it.
      password.Clear();
      return RunAction(status, language, io);
    }
  }
  // Only a command value outside the cases above gets here.
  return kExitFailed;
}

}  // namespace cli
