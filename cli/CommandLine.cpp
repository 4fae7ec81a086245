// velmora-cli's command line and its usage text.
#include "CommandLine.h"

#include "autologon/AccountName.h"
#include "autologon/Switch.h"
#include "autologon/Table.h"
#include "platform/Platform.h"
#include "velmora/Version.h"

#include <algorithm>
#include <iterator>

namespace cli {

// ---------------------------------------------------------------------------
// The command line

namespace {

bool IsOption(std::u16string_view arg) {
  return !arg.empty() && (arg[0] == u'-' || arg[0] == u'/');
}

bool IsHelp(std::u16string_view arg) {
  return platform::EqualNoCase(arg, u"--help") || platform::EqualNoCase(arg, u"-h") ||
         platform::EqualNoCase(arg, u"/?");
}

// --password, -p, --pw, /p:..., -Password, --secret: anything that looks like
// a way to hand over a password, so that a script that tries fails at once.
bool IsPasswordOption(std::u16string_view arg) {
  if (!IsOption(arg)) return false;
  std::size_t start = 0;
  while (start < arg.size() && (arg[start] == u'-' || arg[start] == u'/')) ++start;
  if (start == arg.size()) return false;
  if (platform::EqualNoCase(std::u16string_view(arg.data() + start, 1), u"p")) return true;
  std::size_t end = start;
  while (end < arg.size() && arg[end] != u'=' && arg[end] != u':') ++end;
  return platform::EqualNoCase(std::u16string_view(arg.data() + start, end - start), u"secret");
}

Arguments Fail(Arguments arguments, UsageError error, std::u16string_view offending = {}) {
  arguments.error = error;
  arguments.offending = offending;
  return arguments;
}

std::u16string_view ViewOf(const char16_t* arg) {
  return arg != nullptr ? std::u16string_view(arg) : std::u16string_view();
}

// A count of start-ups, 1 to 999, in plain decimal digits.
bool ParseCount(std::u16string_view text, std::uint32_t* count) {
  if (text.empty() || text.size() > 3) return false;
  std::uint32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - u'0');
  }
  if (value < 1 || value > autologon::kMaxLogonCount) return false;
  *count = value;
  return true;
}

struct CommandWord {
  std::u16string_view word;
  Command command;
};
constexpr CommandWord kCommands[] = {{u"on", Command::On},
                                     {u"off", Command::Off},
                                     {u"status", Command::Status},
                                     {u"check", Command::Check},
                                     {u"dsc", Command::Dsc}};

// The command word, compared as Windows compares names.
bool CommandOf(std::u16string_view word, Command* command) {
  const CommandWord* known =
      std::find_if(std::begin(kCommands), std::end(kCommands),
                   [&](const CommandWord& row) { return platform::EqualNoCase(word, row.word); });
  if (known == std::end(kCommands)) return false;
  *command = known->command;
  return true;
}

struct DscWord {
  std::u16string_view word;
  DscOperation operation;
};
constexpr DscWord kDscOperations[] = {{u"get", DscOperation::Get},
                                      {u"test", DscOperation::Test},
                                      {u"set", DscOperation::Set},
                                      {u"export", DscOperation::Export}};

// "dsc OPERATION" and nothing more: the instance comes on standard input.
Arguments ParseDsc(int count, const char16_t* const* args, Arguments parsed) {
  if (count < 2) return Fail(parsed, UsageError::BadDscOperation);
  if (count > 2) return Fail(parsed, UsageError::ExtraArgument);
  const std::u16string_view word = ViewOf(args[1]);
  const DscWord* known =
      std::find_if(std::begin(kDscOperations), std::end(kDscOperations),
                   [&](const DscWord& row) { return platform::EqualNoCase(word, row.word); });
  if (known == std::end(kDscOperations)) return Fail(parsed, UsageError::BadDscOperation);
  parsed.dscOperation = known->operation;
  return parsed;
}

}  // namespace

namespace {

enum class Taken { Flag, WithValue, Unknown, BadCount };

// One option of the command's, and the value after it (--count's).
Taken TakeOption(std::u16string_view arg, std::u16string_view next, Arguments* parsed) {
  const Command command = parsed->command;
  const bool named = command == Command::On || command == Command::Check;
  const auto is = [&](std::u16string_view option) { return platform::EqualNoCase(arg, option); };
  if (named && is(u"--after-logoff")) {
    parsed->afterLogoff = true;
  } else if (named && is(u"--count")) {
    return ParseCount(next, &parsed->logonCount) ? Taken::WithValue : Taken::BadCount;
  } else if (command == Command::On && is(u"--no-replace")) {
    parsed->noReplace = true;
  } else if (command == Command::Check && is(u"--with-password")) {
    parsed->withPassword = true;
  } else if (named && is(u"--new-password")) {
    parsed->newPassword = true;
  } else if (command == Command::On && is(u"--rotate")) {
    parsed->rotate = true;
  } else if (command == Command::On && is(u"--create")) {
    parsed->create = true;
  } else if (is(u"--json")) {
    parsed->json = true;
  } else if (command == Command::Status && is(u"--verify")) {
    parsed->verify = true;
  } else {
    return Taken::Unknown;
  }
  return Taken::Flag;
}

// The name "on" and "check" need, as the switch reads it.
UsageError CheckName(bool haveName, std::u16string_view name) {
  if (!haveName) return UsageError::MissingName;
  if (name.empty()) return UsageError::EmptyName;
  autologon::AccountName account;
  return autologon::ParseAccountName(name, &account) == autologon::AccountParse::Malformed
             ? UsageError::BadName
             : UsageError::None;
}

// What follows the command word: its options and, for "on" and "check", the name.
Arguments ParseRest(Arguments parsed, int count, const char16_t* const* args) {
  const bool named = parsed.command == Command::On || parsed.command == Command::Check;
  bool haveName = false;
  bool optionsEnded = false;
  for (int i = 1; i < count; ++i) {
    const std::u16string_view arg = ViewOf(args[i]);
    if (!optionsEnded && IsOption(arg)) {
      if (named && platform::EqualNoCase(arg, u"--")) {
        optionsEnded = true;
        continue;
      }
      const Taken taken = TakeOption(arg, i + 1 < count ? ViewOf(args[i + 1]) : u"", &parsed);
      if (taken == Taken::BadCount) return Fail(parsed, UsageError::BadCount);
      if (taken == Taken::Unknown) return Fail(parsed, UsageError::UnknownOption, arg);
      if (taken == Taken::WithValue) ++i;
    } else if (named && !haveName) {
      haveName = true;
      parsed.userName = arg;
    } else {
      return Fail(parsed, UsageError::ExtraArgument);
    }
  }
  if ((parsed.rotate || parsed.create) && !parsed.newPassword) {
    return Fail(parsed, UsageError::NeedsNewPassword);
  }
  if (parsed.withPassword && parsed.newPassword) return Fail(parsed, UsageError::TwoPasswordChecks);
  const UsageError nameError = named ? CheckName(haveName, parsed.userName) : UsageError::None;
  return nameError == UsageError::None ? parsed : Fail(parsed, nameError);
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
  if (!CommandOf(command, &parsed.command)) {
    return Fail(parsed, IsOption(command) ? UsageError::UnknownOption : UsageError::UnknownCommand,
                command);
  }
  if (parsed.command == Command::Dsc) return ParseDsc(count, args, parsed);
  return ParseRest(parsed, count, args);
}

// ---------------------------------------------------------------------------
// Usage

namespace {

constexpr Phrase kUsage = {
    u8"Usage:\n"
    u8"  velmora-cli on NAME [--after-logoff] [--count N] [--no-replace] [--json]\n"
    u8"                        switch automatic logon on for NAME\n"
    u8"                        (name, DOMAIN\\name, .\\name or name@domain)\n"
    u8"  velmora-cli on NAME --new-password [--rotate] [--create] [--after-logoff]\n"
    u8"                 [--count N] [--no-replace] [--json]\n"
    u8"                        give the local account NAME a new password that nobody\n"
    u8"                        knows, and switch automatic logon on for it\n"
    u8"  velmora-cli off [--json]                 switch automatic logon off\n"
    u8"  velmora-cli check NAME [--after-logoff] [--count N] [--json]\n"
    u8"                 [--with-password | --new-password]\n"
    u8"                        exit 0 when automatic logon is on for NAME just so\n"
    u8"  velmora-cli status [--json] [--verify]   tell what the next start-up will do\n"
    u8"  velmora-cli dsc get|test|set|export      a DSC v3 resource (Velmora/AutoLogon):\n"
    u8"                        one JSON object on standard input, JSON lines out\n"
    u8"  velmora-cli --help                       show this text\n"
    u8"\n"
    u8"The password is the first line of standard input when that is a pipe or a\n"
    u8"file (UTF-16 after a byte order mark, else UTF-8 or the console's code\n"
    u8"page), else it is asked for without echo. A blank password is an empty line;\n"
    u8"empty input or a line holding NUL is refused. It is never taken from the\n"
    u8"command line.\n"
    u8"--after-logoff logs on again after each log-off (ForceAutoLogon); \"on\"\n"
    u8"without it deletes ForceAutoLogon.\n"
    u8"--count N (1 to 999) keeps automatic logon for N start-ups (AutoLogonCount);\n"
    u8"without it \"on\" deletes any count, so \"on NAME\" again clears one that\n"
    u8"status warns of (logon-count).\n"
    u8"--no-replace refuses (exit 6) when automatic logon is on for another account.\n"
    u8"--new-password (a local account of this computer; pipe nothing): a random\n"
    u8"password from the system's generator is set on NAME, made never to expire,\n"
    u8"checked with a logon and stored in LSA; it is never shown. While automatic\n"
    u8"logon stands for NAME with a stored password Windows accepts, nothing changes\n"
    u8"(--rotate sets a new one all the same; \"check NAME --new-password\" asks).\n"
    u8"--create makes NAME a standard user (a member of Users) when there is none.\n"
    u8"A reset makes what Windows protected with the old password unreadable: EFS\n"
    u8"files, saved credentials, DPAPI secrets. Refused (nothing changed): a domain,\n"
    u8"Microsoft (name@domain) or Entra (AzureAD\\name) account, a name with no local\n"
    u8"account. When a step after the reset fails, automatic logon is left off and\n"
    u8"running the same command again finishes the switch.\n"
    u8"--json: \"on\" and \"off\" print {\"changed\",\"before\",\"after\"}; \"check\"\n"
             u8"prints {\"inDesiredState\",\"differingProperties\",\"state\"}.\n"
             u8"\"on\" and \"off\" write nothing when the machine is already as asked.\n"
             u8"\"check\" writes nothing; --with-password (administrator) reads the password\n"
             u8"as \"on\" does and compares it with the stored one, with no logon attempt.\n"
             u8"--verify (administrator) checks the stored password with ONE logon attempt,\n"
             u8"which counts towards the account's lockout policy like any failed logon; a\n"
             u8"name@domain is checked as \"on\" checks it and may cost two (the second in\n"
             u8"the MicrosoftAccount domain).\n"
             u8"-- ends the options: \"on -- -name\" names \"-name\".\n"
             u8"Each \"on\" or \"off\" that writes, or fails after deciding to, adds one event\n"
             u8"to the Application log (source Velmora; 1 on, 2 off, 3 and 4 their failures)\n"
             u8"naming the account, who ran it and the program, never the password. The\n"
             u8"source is registered under HKLM\\SYSTEM\\CurrentControlSet\\Services\\\n"
             u8"EventLog\\Application\\Velmora (its message file only from a folder that\n"
             u8"only administrators can change); deleting that key removes it.\n"
             u8"status warns laps-managed when LAPS rotates the account's password.\n"
             u8"The record of \"off\" names whose auto-logon it ended. status reads the\n"
             u8"newest switch made back (\"lastSwitch\", a hint: any writer of the log\n"
             u8"could forge it) and warns changed-since-last-switch\n"
             u8"when that switch turned auto-logon on and the machine no longer holds it.\n"
             u8"Restart sign-on's token in place of the password is the blocker\n"
             u8"restart-sign-on-token: --verify makes no logon with it, check finds no\n"
             u8"password stored. status warns assigned-access when Windows' kiosk is\n"
             u8"configured (\"on\" and \"off\" say so and still switch), and\n"
             u8"preferred-tenant-domain when Entra's PreferredAadTenantDomainName is set.\n"
             u8"\n"
             u8"Exit codes: 0 done (status: auto-logon is on; check: as asked), 1 failed\n"
             u8"(status: it is off; check: not as asked), 2 usage, 3 needs administrator,\n"
             u8"4 name or password refused by Windows, 5 the user name holds a character\n"
             u8"that cannot be saved, 6 on for another account (--no-replace).\n",
        u8"用法：\n"
        u8"  velmora-cli on 用户名 [--after-logoff] [--count N] [--no-replace] [--json]\n"
        u8"                        为该用户开启自动登录\n"
        u8"                        （用户名、域\\用户名、.\\用户名 或 用户名@域）\n"
        u8"  velmora-cli on 用户名 --new-password [--rotate] [--create] [--after-logoff]\n"
        u8"                 [--count N] [--no-replace] [--json]\n"
        u8"                        为本地账户设置无人知晓的新密码，并为其开启自动登录\n"
        u8"  velmora-cli off [--json]                 关闭自动登录\n"
        u8"  velmora-cli check 用户名 [--after-logoff] [--count N] [--json]\n"
        u8"                 [--with-password | --new-password]\n"
        u8"                        自动登录正按所需为该用户开启时退出码为 0\n"
        u8"  velmora-cli status [--json] [--verify]   说明下次启动时会发生什么\n"
        u8"  velmora-cli dsc get|test|set|export      DSC v3 资源（Velmora/AutoLogon）：\n"
        u8"                        标准输入为一个 JSON 对象，输出 JSON 行\n"
        u8"  velmora-cli --help                       显示本说明\n"
        u8"\n"
        u8"标准输入为管道或文件时，密码取其第一行（有字节顺序标记时为 UTF-16，\n"
        u8"否则为 UTF-8 或控制台代码页），否则以不回显的方式提示输入。空密码为一个\n"
        u8"空行；空输入或含 NUL 的行会被拒绝。密码从不取自命令行。\n"
        u8"--after-logoff：每次注销后重新自动登录（ForceAutoLogon）；不带此项时\n"
        u8"“on”删除 ForceAutoLogon。\n"
        u8"--count N（1 到 999）：自动登录只保持 N 次启动（AutoLogonCount）；不带此项时\n"
        u8"“on”删除任何计数，因此再次运行“on 用户名”即可清除 status 警告的计数\n"
        u8"（logon-count）。\n"
        u8"--no-replace：自动登录已为其他账户开启时拒绝（退出码 6）。\n"
        u8"--new-password（仅限本计算机的本地账户；不要传入任何内容）：用系统的随机数\n"
        u8"生成器生成密码，设置到该账户并设为永不过期，以一次登录检验后存入 LSA；\n"
        u8"密码从不显示。自动登录已为该账户开启且存储的密码可被 Windows 接受时，\n"
        u8"不做任何更改（--rotate 仍设置新密码；“check 用户名 --new-password”可查询）。\n"
        u8"--create：该账户不存在时将其创建为标准用户（Users 组成员）。\n"
        u8"重置密码后，Windows 用旧密码保护的内容将无法读取：EFS 文件、保存的凭据、\n"
        u8"DPAPI 机密。拒绝（不做更改）：域账户、Microsoft 账户（用户名@域）、Entra\n"
        u8"账户（AzureAD\\用户名）、没有本地账户的用户名。重置之后的某一步失败时，\n"
        u8"自动登录保持关闭，再次运行同一命令即可完成切换。\n"
        u8"--json：“on”和“off”输出 {\"changed\",\"before\",\"after\"}；“check”输出\n"
        u8"{\"inDesiredState\",\"differingProperties\",\"state\"}。\n"
        u8"系统已是所需设置时，“on”和“off”不写入任何内容。\n"
        u8"“check”不写入任何内容；--with-password（需管理员）像“on”一样读取密码，\n"
        u8"并与存储的密码比较，不尝试登录。\n"
        u8"--verify（需管理员）用存储的密码尝试登录一次以检验它；\n"
        u8"与任何失败的登录一样，这一次计入账户锁定策略；用户名@域 按 on 的方式检验，\n"
        u8"可能计两次（第二次在 MicrosoftAccount 域中）。\n"
        u8"-- 表示选项到此为止：“on -- -name”的用户名为“-name”。\n"
        u8"每次写入了内容（或决定写入后失败）的“on”或“off”都会在应用程序日志中记录\n"
        u8"一个事件（来源 Velmora；1 开启，2 关闭，3、4 为其失败），写明账户、执行者和\n"
        u8"程序，从不含密码。该来源注册于 HKLM\\SYSTEM\\CurrentControlSet\\Services\\\n"
        u8"EventLog\\Application\\Velmora（仅当程序位于只有管理员能更改的文件夹时才登记\n"
        u8"其消息文件）；删除该键即可去除。\n"
        u8"LAPS 轮换该账户的密码时，status 给出警告 laps-managed。\n"
        u8"“off”的事件写明其关闭的是谁的自动登录。status 读回最新一次完成的切换\n"
        u8"（\"lastSwitch\"，仅供参考：任何能写该日志的人都可伪造），\n"
        u8"若该次切换开启了自动登录而系统已不再保持，给出警告 changed-since-last-switch。\n"
        u8"密码的位置存放的是重启登录的令牌时，给出阻碍 restart-sign-on-token：--verify\n"
        u8"不用它登录，check 视为未存储密码。已配置 Windows 展台时，status 给出警告\n"
        u8"assigned-access（“on”和“off”会提示，仍照常切换）；已设置 Entra 的\n"
        u8"PreferredAadTenantDomainName 时，给出警告 preferred-tenant-domain。\n"
        u8"\n"
        u8"退出码：0 成功（status：自动登录已开启；check：符合所需），1 失败\n"
        u8"（status：已关闭；check：不符合），2 用法错误，3 需要管理员权限，\n"
        u8"4 用户名或密码被 Windows 拒绝，5 用户名含有无法保存的字符，\n"
        u8"6 自动登录已为其他账户开启（--no-replace）。\n"};

constexpr Phrase kErrorPrefix = Phrase{u8"velmora-cli: ", u8"velmora-cli："};
struct UsageErrorRow {
  UsageError error;
  Phrase text;  // "%1": the argument at fault
};
// In the order of the enumeration (checked below).
constexpr UsageErrorRow kUsageErrors[] = {
    {UsageError::None, {}},
    {UsageError::NoCommand, {u8"no command given.", u8"未给出命令。"}},
    {UsageError::UnknownCommand, {u8"unknown command: %1", u8"未知命令：%1"}},
    {UsageError::UnknownOption, {u8"unknown option: %1", u8"未知选项：%1"}},
    {UsageError::MissingName, {u8"\"on\" and \"check\" need a user name.", u8"“on”和“check”需要用户名。"}},
    {UsageError::EmptyName, {u8"the user name is empty.", u8"用户名为空。"}},
    {UsageError::BadName,
     {u8"the user name has an empty domain part or more than one backslash: use name, DOMAIN\\name, .\\name or name@domain.",
      u8"用户名的域部分为空或含有多个反斜杠：请用 用户名、域\\用户名、.\\用户名 或 用户名@域。"}},
    {UsageError::ExtraArgument, {u8"too many arguments.", u8"参数过多。"}},
    {UsageError::PasswordOption,
     {u8"a password is never taken from the command line: pipe it to standard input, or type it when asked.",
      u8"密码从不取自命令行：请经标准输入传入，或在提示时输入。"}},
    {UsageError::BadCount,
     {u8"--count needs a whole number from 1 to 999.", u8"--count 需要 1 到 999 的整数。"}},
    {UsageError::NeedsNewPassword,
     {u8"--rotate and --create go with --new-password only.",
      u8"--rotate 和 --create 只能与 --new-password 一起使用。"}},
    {UsageError::TwoPasswordChecks,
     {u8"--with-password and --new-password exclude each other: a password nobody knows is checked by a logon, with nothing piped.",
      u8"--with-password 与 --new-password 不能同时使用：无人知晓的密码以一次登录检验，无需传入任何内容。"}},
    {UsageError::BadDscOperation,
     {u8"\"dsc\" needs get, test, set or export.", u8"“dsc”需要 get、test、set 或 export。"}},
};
constexpr std::size_t kUsageErrorCount = sizeof kUsageErrors / sizeof kUsageErrors[0];
static_assert(autologon::RowsFollow(kUsageErrors, &UsageErrorRow::error),
              "one row per usage error, in the order of the enumeration");
static_assert(static_cast<std::size_t>(UsageError::BadDscOperation) + 1 == kUsageErrorCount,
              "a row for the last usage error too");

}  // namespace

void WriteUsage(Language language, Text* out) {
  out->AppendAscii("velmora-cli " VELMORA_VERSION_STRING "\n");
  out->Append(kUsage.In(language));
}

void WriteUsageError(const Arguments& arguments, Language language, Text* out) {
  out->Append(kErrorPrefix.In(language));
  const auto index = static_cast<std::size_t>(arguments.error);
  if (index < kUsageErrorCount) {
    out->AppendFilled(kUsageErrors[index].text.In(language), {arguments.offending});
  }
  out->AppendAscii("\n\n");
  WriteUsage(language, out);
}

}  // namespace cli
