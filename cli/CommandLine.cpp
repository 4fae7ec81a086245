#include "CommandLine.h"

#include "registry/Func_Reg.h"
#include "velmora/Version.h"

namespace cli {

// ---------------------------------------------------------------------------
// The command line

namespace {

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// lower is lower-case ASCII.
bool IsNoCase(std::u16string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

bool IsOption(std::u16string_view arg) {
  return !arg.empty() && (arg[0] == u'-' || arg[0] == u'/');
}

bool IsHelp(std::u16string_view arg) {
  return IsNoCase(arg, "--help") || IsNoCase(arg, "-h") || IsNoCase(arg, "/?");
}

// --password, -p, --pw, /p:..., -Password, --secret: anything that looks like
// a way to hand over a password, so that a script that tries fails at once.
bool IsPasswordOption(std::u16string_view arg) {
  if (!IsOption(arg)) return false;
  std::size_t start = 0;
  while (start < arg.size() && (arg[start] == u'-' || arg[start] == u'/')) ++start;
  if (start == arg.size()) return false;
  const char16_t first = LowerAscii(arg[start]);
  if (first == u'p') return true;
  std::size_t end = start;
  while (end < arg.size() && arg[end] != u'=' && arg[end] != u':') ++end;
  return IsNoCase(std::u16string_view(arg.data() + start, end - start), "secret");
}

Arguments Fail(Arguments arguments, UsageError error, std::u16string_view offending = {}) {
  arguments.error = error;
  arguments.offending = offending;
  return arguments;
}

std::u16string_view ViewOf(const char16_t* arg) {
  return arg != nullptr ? std::u16string_view(arg) : std::u16string_view();
}

}  // namespace

Arguments ParseArguments(int count, const char16_t* const* args) {
  Arguments parsed;
  if (count <= 0) return Fail(parsed, UsageError::NoCommand);
  // Up to "--", which ends the options: "on -- -pat" names "-pat".
  for (int i = 0; i < count && ViewOf(args[i]) != u"--"; ++i) {
    if (IsPasswordOption(ViewOf(args[i]))) return Fail(parsed, UsageError::PasswordOption);
  }

  const std::u16string_view command = ViewOf(args[0]);
  if (IsHelp(command)) {
    parsed.command = Command::Help;
    return count == 1 ? parsed : Fail(parsed, UsageError::ExtraArgument);
  }
  if (IsNoCase(command, "on")) {
    parsed.command = Command::On;
  } else if (IsNoCase(command, "off")) {
    parsed.command = Command::Off;
  } else if (IsNoCase(command, "status")) {
    parsed.command = Command::Status;
  } else {
    return Fail(parsed, IsOption(command) ? UsageError::UnknownOption : UsageError::UnknownCommand,
                command);
  }

  bool haveName = false;
  bool optionsEnded = false;
  for (int i = 1; i < count; ++i) {
    const std::u16string_view arg = ViewOf(args[i]);
    if (!optionsEnded && IsOption(arg)) {
      if (parsed.command == Command::On && IsNoCase(arg, "--")) {
        optionsEnded = true;
      } else if (parsed.command == Command::On && IsNoCase(arg, "--after-logoff")) {
        parsed.afterLogoff = true;
      } else if (parsed.command == Command::Status && IsNoCase(arg, "--json")) {
        parsed.json = true;
      } else if (parsed.command == Command::Status && IsNoCase(arg, "--verify")) {
        parsed.verify = true;
      } else {
        return Fail(parsed, UsageError::UnknownOption, arg);
      }
    } else if (parsed.command == Command::On && !haveName) {
      haveName = true;
      parsed.userName = arg;
    } else {
      return Fail(parsed, UsageError::ExtraArgument);
    }
  }
  if (parsed.command == Command::On) {
    if (!haveName) return Fail(parsed, UsageError::MissingName);
    if (parsed.userName.empty()) return Fail(parsed, UsageError::EmptyName);
    // As the actions read it: the first line, one backslash at most, with
    // something before it.
    const std::u16string_view name = Func_Reg::FirstLineOf(parsed.userName);
    const std::size_t slash = name.find(u'\\');
    if (slash != std::u16string_view::npos &&
        (slash == 0 || name.find(u'\\', slash + 1) != std::u16string_view::npos)) {
      return Fail(parsed, UsageError::BadName);
    }
  }
  return parsed;
}

// ---------------------------------------------------------------------------
// Usage

namespace {

constexpr Phrase kUsage = {
    u"Usage:\n"
    u"  velmora-cli on NAME [--after-logoff]  switch automatic logon on for NAME\n"
    u"                                        (name, DOMAIN\\name, .\\name or name@domain)\n"
    u"  velmora-cli off                       switch automatic logon off\n"
    u"  velmora-cli status [--json] [--verify]\n"
    u"                                        tell what the next start-up will do\n"
    u"  velmora-cli --help                    show this text\n"
    u"\n"
    u"The password is the first line of standard input when that is a pipe or a\n"
    u"file (UTF-16 after a byte order mark, else UTF-8 or the console's code\n"
    u"page), else it is asked for without echo. A blank password is an empty line;\n"
    u"empty input or a line holding NUL is refused. It is never taken from the\n"
    u"command line.\n"
    u"--after-logoff logs on again after each log-off (ForceAutoLogon).\n"
    u"--verify (administrator) checks the stored password with ONE logon attempt,\n"
    u"which counts towards the account's lockout policy like any failed logon; a\n"
    u"name@domain is checked as \"on\" checks it and may cost two (the second in\n"
    u"the MicrosoftAccount domain).\n"
    u"-- ends the options: \"on -- -name\" names \"-name\".\n"
    u"\n"
    u"Exit codes: 0 done (status: auto-logon is on), 1 failed (status: it is off),\n"
    u"2 usage, 3 needs administrator, 4 name or password refused by Windows,\n"
    u"5 the user name holds a character that cannot be saved.\n",
    u"用法：\n"
    u"  velmora-cli on 用户名 [--after-logoff]  为该用户开启自动登录\n"
    u"                                        （用户名、域\\用户名、.\\用户名 或 用户名@域）\n"
    u"  velmora-cli off                       关闭自动登录\n"
    u"  velmora-cli status [--json] [--verify]\n"
    u"                                        说明下次启动时会发生什么\n"
    u"  velmora-cli --help                    显示本说明\n"
    u"\n"
    u"标准输入为管道或文件时，密码取其第一行（有字节顺序标记时为 UTF-16，\n"
    u"否则为 UTF-8 或控制台代码页），否则以不回显的方式提示输入。空密码为一个\n"
    u"空行；空输入或含 NUL 的行会被拒绝。密码从不取自命令行。\n"
    u"--after-logoff：每次注销后重新自动登录（ForceAutoLogon）。\n"
    u"--verify（需管理员）用存储的密码尝试登录一次以检验它；\n"
    u"与任何失败的登录一样，这一次计入账户锁定策略；用户名@域 按 on 的方式检验，\n"
    u"可能计两次（第二次在 MicrosoftAccount 域中）。\n"
    u"-- 表示选项到此为止：“on -- -name”的用户名为“-name”。\n"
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
constexpr Phrase kBadName = {
    u"the user name has an empty domain part or more than one backslash: use name, "
    u"DOMAIN\\name, .\\name or name@domain.",
    u"用户名的域部分为空或含有多个反斜杠：请用 用户名、域\\用户名、.\\用户名 或 用户名@域。"};
constexpr Phrase kExtraArgument = {u"too many arguments.", u"参数过多。"};
constexpr Phrase kPasswordOption = {
    u"a password is never taken from the command line: pipe it to standard input, or type "
    u"it when asked.",
    u"密码从不取自命令行：请经标准输入传入，或在提示时输入。"};

}  // namespace

void WriteUsage(Language language, Text* out) {
  out->AppendAscii("velmora-cli " VELMORA_VERSION_STRING "\n");
  out->Append(kUsage.In(language));
}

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
    case UsageError::BadName: out->Append(kBadName.In(language)); break;
    case UsageError::ExtraArgument: out->Append(kExtraArgument.In(language)); break;
    case UsageError::PasswordOption: out->Append(kPasswordOption.In(language)); break;
  }
  out->AppendAscii("\n\n");
  WriteUsage(language, out);
}

}  // namespace cli
