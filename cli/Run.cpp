#include "Run.h"

#include "StatusReport.h"
#include "autologon/LastStartUp.h"

#include "platform/Platform.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::AutoLogonStatus;

// ---------------------------------------------------------------------------
// What each status means for a script

namespace {

struct StatusMeaning {
  AutoLogonStatus status;
  int exitCode;
  std::u16string_view english;
};

// In the order of the enumeration; a new status without its row fails the
// build below.
constexpr StatusMeaning kMeanings[] = {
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
    {AutoLogonStatus::SwitchedOnButPolicy, kExitOk,
     u"Note: set, but a system policy will stop automatic logon!"},
};
static_assert(sizeof(kMeanings) / sizeof(kMeanings[0]) == autologon::kAutoLogonStatusCount,
              "every status needs its exit code and line");

constexpr bool InOrder() {
  for (std::size_t i = 0; i < sizeof(kMeanings) / sizeof(kMeanings[0]); ++i) {
    if (static_cast<std::size_t>(kMeanings[i].status) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "rows follow the enumeration");

const StatusMeaning* MeaningOf(AutoLogonStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < autologon::kAutoLogonStatusCount ? &kMeanings[index] : nullptr;
}

}  // namespace

int ExitCodeOf(AutoLogonStatus status) {
  const StatusMeaning* outcome = MeaningOf(status);
  return outcome != nullptr ? outcome->exitCode : kExitFailed;
}

std::u16string_view StatusLine(AutoLogonStatus status, Language language) {
  const StatusMeaning* outcome = MeaningOf(status);
  if (outcome == nullptr) return {};
  return language == Language::Chinese ? autologon::StatusTextW(status) : outcome->english;
}

// ---------------------------------------------------------------------------
// One run

namespace {

void Say(const Io& io, bool toError, const Text& text) { io.write(io.context, toError, text.view()); }

using autologon::SwitchFailure;
using autologon::SwitchStep;

constexpr Phrase kPrefix = {u"velmora-cli: ", u"velmora-cli："};

Phrase StepPhrase(SwitchStep step) {
  switch (step) {
    case SwitchStep::None: break;
    case SwitchStep::ComputerName:
      return {u"reading this computer's name", u"读取本机名称"};
    case SwitchStep::SwitchOff:
      return {u"writing AutoAdminLogon = 0", u"写入 AutoAdminLogon = 0"};
    case SwitchStep::DeleteClearText:
      return {u"deleting the clear-text DefaultPassword",
              u"删除明文 DefaultPassword"};
    case SwitchStep::DeleteClearText32:
      return {u"deleting the clear-text DefaultPassword under WOW6432Node",
              u"删除 WOW6432Node 下的明文 DefaultPassword"};
    case SwitchStep::WriteDomain:
      return {u"writing DefaultDomainName", u"写入 DefaultDomainName"};
    case SwitchStep::WriteUserName:
      return {u"writing DefaultUserName", u"写入 DefaultUserName"};
    case SwitchStep::StoreSecret:
      return {u"storing the password in LSA", u"将密码存入 LSA"};
    case SwitchStep::WriteForce:
      return {u"writing ForceAutoLogon = 1", u"写入 ForceAutoLogon = 1"};
    case SwitchStep::DeleteLogonCount:
      return {u"deleting AutoLogonCount", u"删除 AutoLogonCount"};
    case SwitchStep::SwitchOn:
      return {u"writing AutoAdminLogon = 1", u"写入 AutoAdminLogon = 1"};
    case SwitchStep::DeleteForce:
      return {u"deleting ForceAutoLogon", u"删除 ForceAutoLogon"};
    case SwitchStep::DeleteSecret:
      return {u"deleting the password from LSA", u"从 LSA 删除密码"};
    case SwitchStep::SwitchLock:
      return {u"taking the switch lock Global\\Velmora.Switch",
              u"获取切换锁 Global\\Velmora.Switch"};
  }
  return {u"", u""};
}

constexpr Phrase kAnotherSwitch = {
    u"another switch on or off is running (it held the switch lock for 10 seconds); "
    u"nothing was changed. Try again when it has ended.\n",
    u"另一个开启或取消自动登录的操作正在进行"
    u"（切换锁被占用了 10 秒），未做更改。请待其结束后重试。\n"};
constexpr Phrase kPasswordKept = {
    u"the new password is still stored in LSA (deleting it was refused); "
    u"`velmora-cli off` removes it.\n",
    u"新密码仍存储在 LSA 中（删除被拒绝），"
    u"运行 `velmora-cli off` 可将其删除。\n"};

// "storing the password in LSA: <Windows' text> (2)", for an administrator.
void WriteFailedStep(const SwitchFailure& failure, Language language, Text* out) {
  out->Append(kPrefix.In(language));
  if (failure.step == SwitchStep::SwitchLock && failure.error == platform::kErrorTimeout) {
    out->Append(kAnotherSwitch.In(language));
    return;
  }
  out->Append(StepPhrase(failure.step).In(language));
  out->Append(language == Language::Chinese ? u"：" : u": ");
  platform::Buffer<char16_t> message;
  const std::uint16_t languageId = language == Language::Chinese ? 0x0804 : 0x0409;
  if (platform::SystemMessage(failure.error, languageId, &message) == platform::kErrorSuccess &&
      !message.empty()) {
    out->Append(message.view());
  } else {
    out->Append(language == Language::Chinese ? u"Windows 错误" : u"Windows error");
  }
  out->AppendAscii(" (");
  out->AppendNumber(failure.error);
  out->AppendAscii(")\n");
}

bool IsPlainName(std::u16string_view name) {
  return name.find(u'\\') == std::u16string_view::npos &&
         name.find(u'@') == std::u16string_view::npos;
}

// A plain name is checked in the DefaultDomainName in force; a local
// account's name is then refused though its password is right.
void WriteDomainHint(std::u16string_view name, Language language, Text* out) {
  const platform::Buffer<char16_t> domain = autologon::ForeignDefaultDomain();
  if (domain.empty()) return;
  if (language == Language::Chinese) {
    out->Append(u"提示：DefaultDomainName 为“");
    out->Append(domain.view());
    out->Append(u"”，不带域的用户名在该域中"
                u"验证。本机账户请用 .\\");
  } else {
    out->Append(u"Hint: DefaultDomainName is \"");
    out->Append(domain.view());
    out->Append(u"\", so a plain name is checked in that domain. For an account of this "
                u"computer, use .\\");
  }
  out->Append(name);
  out->Append(u'\n');
}

int RunAction(AutoLogonStatus status, const SwitchFailure& failure, std::u16string_view name,
              Language language, const Io& io) {
  const int code = ExitCodeOf(status);
  Text line;
  line.Append(StatusLine(status, language));
  line.Append(u'\n');
  if ((code == kExitFailed || code == kExitNeedsAdministrator) &&
      failure.step != SwitchStep::None) {
    WriteFailedStep(failure, language, &line);
  }
  if (failure.newPasswordKept) {
    line.Append(kPrefix.In(language));
    line.Append(kPasswordKept.In(language));
  }
  if (status == AutoLogonStatus::WrongPassword && IsPlainName(name)) {
    WriteDomainHint(name, language, &line);
  }
  Say(io, code != kExitOk, line);
  return code;
}

// Why no password was taken, and what to pipe instead.
int RefuseInput(InputError error, Language language, const Io& io) {
  Text text;
  text.Append(kPrefix.In(language));
  const bool chinese = language == Language::Chinese;
  switch (error) {
    case InputError::None:
    case InputError::ReadFailed:
      text.Append(chinese ? u"未能读取密码，未做更改。\n"
                          : u"no password could be read; nothing was changed.\n");
      Say(io, true, text);
      return kExitFailed;
    case InputError::Empty:
      text.Append(chinese ? u"标准输入为空"
                          : u"standard input is empty");
      break;
    case InputError::Nul:
      text.Append(chinese ? u"标准输入的第一行含有 NUL 字符"
                          : u"the first line of standard input holds a NUL character");
      break;
    case InputError::TooLong:
      text.Append(chinese ? u"标准输入的第一行超过 4096 字节"
                          : u"the first line of standard input is longer than 4096 bytes");
      break;
    case InputError::Undecodable:
      text.Append(chinese ? u"标准输入无法按 UTF-16、UTF-8 或控制台代码页读取"
                          : u"standard input is neither UTF-16, UTF-8 nor the console's code page");
      break;
  }
  text.Append(chinese
                  ? u"。请将密码作为第一行传入（UTF-8、带字节顺序标记"
                    u"的 UTF-16 或控制台代码页），空密码只传一个"
                    u"换行符（\"\\n\"）。未做更改。\n"
                  : u": pipe the password as its first line (UTF-8, UTF-16 with a byte order mark, "
                    u"or the console's code page); for a blank password, a line end alone "
                    u"(\"\\n\"). Nothing was changed.\n");
  Say(io, true, text);
  return kExitUsage;
}

}  // namespace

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
      if (arguments.verify) autologon::VerifyStoredPassword(&state);
      autologon::LastStartUp lastStartUp;
      autologon::ReadLastStartUp(&lastStartUp);
      Text report;
      if (arguments.json) {
        WriteStatusJson(state, &report, &lastStartUp);
      } else {
        WriteStatusReport(state, language, &report, &lastStartUp);
      }
      Say(io, false, report);
      return StatusExitCode(state);
    }
    case Command::Off: {
      SwitchFailure failure;
      const AutoLogonStatus status = autologon::CancelAutoLogon(&failure);
      return RunAction(status, failure, {}, language, io);
    }
    case Command::On: {
      platform::Buffer<char16_t> password;
      const InputError read = io.readPassword(io.context, language, &password);
      if (read != InputError::None) {
        password.Clear();
        return RefuseInput(read, language, io);
      }
      SwitchFailure failure;
      const AutoLogonStatus status = autologon::ApplyAutoLogonW(
          arguments.userName, password.view(), arguments.afterLogoff, &failure);
      password.Clear();
      return RunAction(status, failure, arguments.userName, language, io);
    }
  }
  return kExitFailed;
}


}  // namespace cli
