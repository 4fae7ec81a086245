// One run of velmora-cli: the command carried out, what it says, its exit code.
#include "Run.h"

#include "Check.h"
#include "NewPasswordText.h"
#include "Dsc.h"
#include "StatusJson.h"
#include "StatusFindings.h"
#include "StatusReport.h"
#include "autologon/LastStartUp.h"
#include "autologon/SwitchRecord.h"
#include "autologon/AccountName.h"
#include "autologon/AutoLogon.h"
#include "autologon/Kiosk.h"
#include "autologon/NewPassword.h"
#include "autologon/WantedState.h"
#include "platform/Platform.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::AutoLogonStatus;

// ---------------------------------------------------------------------------
// What each status means for a script

namespace {

using autologon::ColumnOf;
using autologon::StatusRow;

constexpr auto kExitCodes =
    ColumnOf<autologon::ExitCode>([](const StatusRow& row) { return row.exitCode; });
constexpr auto kEnglish =
    ColumnOf<std::string_view>([](const StatusRow& row) { return row.english; });

bool IsStatus(AutoLogonStatus status) {
  return static_cast<std::size_t>(status) < autologon::kAutoLogonStatusCount;
}

}  // namespace

int ExitCodeOf(AutoLogonStatus status) { return IsStatus(status) ? kExitCodes[status] : kExitFailed; }

void AppendStatusLine(AutoLogonStatus status, Language language, Text* out) {
  if (!IsStatus(status)) return;
  if (language == Language::Chinese) {
    out->Append(autologon::StatusTextW(status));
  } else {
    out->Append(kEnglish[status]);
  }
}

// ---------------------------------------------------------------------------
// One run

namespace {

void Say(const Io& io, bool toError, const Text& text) { io.write(io.context, toError, text.view()); }

using autologon::SwitchFailure;
using autologon::SwitchStep;

constexpr Phrase kPrefix = Phrase{u8"velmora-cli: ", u8"velmora-cli："};

struct StepPhrases {
  Phrase phrases[autologon::kSwitchStepCount];
};
constexpr StepPhrases PhrasesOf() {
  StepPhrases out{};
  for (std::size_t i = 0; i < autologon::kSwitchStepCount; ++i) {
    out.phrases[i] = Phrase{autologon::kStepRows[i].english, autologon::kStepRows[i].chinese};
  }
  return out;
}
constexpr StepPhrases kStepPhrases = PhrasesOf();

Phrase StepPhrase(SwitchStep step) {
  const auto index = static_cast<std::size_t>(step);
  return index < autologon::kSwitchStepCount ? kStepPhrases.phrases[index] : Phrase{};
}

constexpr Phrase kFailedStep = {u8"%1: %2 (%3)\n", u8"%1：%2 (%3)\n"};
constexpr Phrase kWindowsError = {u8"Windows error", u8"Windows 错误"};
constexpr Phrase kAnotherSwitch = {
    u8"another switch on or off is running (it held the switch lock for 10 seconds); nothing was changed. Try again when it has ended.\n",
    u8"另一个开启或取消自动登录的操作正在进行（切换锁被占用了 10 秒），未做更改。请待其结束后重试。\n"};
constexpr Phrase kPasswordKept = {
    u8"the new password is still stored in LSA (deleting it was refused); `velmora-cli off` removes it.\n",
    u8"新密码仍存储在 LSA 中（删除被拒绝），运行 `velmora-cli off` 可将其删除。\n"};

// "storing the password in LSA: <Windows' text> (2)", for an administrator.
void WriteFailedStep(const SwitchFailure& failure, Language language, Text* out) {
  out->Append(kPrefix.In(language));
  if (failure.step == SwitchStep::SwitchLock && failure.error == platform::kErrorTimeout) {
    out->Append(kAnotherSwitch.In(language));
    return;
  }
  platform::Buffer<char16_t> message;
  const std::uint16_t languageId = language == Language::Chinese ? 0x0804 : 0x0409;
  Text windows;
  if (platform::SystemMessage(failure.error, languageId, &message) == platform::kErrorSuccess &&
      !message.empty()) {
    windows.Append(message.view());
  } else {
    windows.Append(kWindowsError.In(language));
  }
  Text number;
  number.AppendNumber(failure.error);
  Text step;
  step.Append(StepPhrase(failure.step).In(language));
  out->AppendFilled(kFailedStep.In(language), {step.view(), windows.view(), number.view()});
}

constexpr Phrase kDomainHint = {
    u8"Hint: DefaultDomainName is \"%1\", so a plain name is checked in that domain. For an account of this computer, use .\\%2\n",
    u8"提示：DefaultDomainName 为“%1”，不带域的用户名在该域中验证。本机账户请用 .\\%2\n"};

// A plain name is checked in the DefaultDomainName that is set; a local
// account's name is then refused though its password is right.
void WriteDomainHint(std::u16string_view name, Language language, Text* out) {
  autologon::AccountName account;
  if (autologon::ParseAccountName(name, &account) != autologon::AccountParse::Ok ||
      account.form != autologon::AccountForm::Plain) {
    return;
  }
  autologon::WinlogonValues now;
  autologon::ReadWinlogonValues(&now);
  if (autologon::IsLocalAccount(account, now)) return;
  out->AppendFilled(kDomainHint.In(language),
                    {now.Text(autologon::WinlogonValue::DefaultDomainName), name});
}

bool SwitchedOn(AutoLogonStatus status) {
  return status == AutoLogonStatus::SwitchedOn || status == AutoLogonStatus::SwitchedOnButNotice ||
         status == AutoLogonStatus::SwitchedOnButPolicy;
}

constexpr Phrase kKeptFor = {u8"automatic logon is on for %1 (--no-replace).",
                             u8"自动登录已为 %1 开启（--no-replace）。"};
constexpr Phrase kReplacedFor = {u8"replaced automatic logon for %1.", u8"已替换 %1 的自动登录。"};

// Auto-logon is machine-wide: taking it from another account is said, as a
// note without the program's prefix or a line end.
void WriteReplaced(const autologon::MachineState& before, std::u16string_view name, bool refused,
                   Language language, Text* note) {
  using autologon::WinlogonValue;
  autologon::AccountName asked;
  if (!before.On(WinlogonValue::AutoAdminLogon) || !before.Has(WinlogonValue::DefaultUserName) ||
      (autologon::ParseAccountName(name, &asked) == autologon::AccountParse::Ok &&
       !autologon::CompareAccount(asked, before).Any())) {
    return;
  }
  const platform::Buffer<char16_t> account = autologon::PrintAccount(before);
  note->AppendFilled((refused ? kKeptFor : kReplacedFor).In(language), {account.view()});
}

}  // namespace

int WriteOutcome(AutoLogonStatus status, const SwitchFailure& failure, std::u16string_view name,
                 Language language, Text* line) {
  const int code = ExitCodeOf(status);
  AppendStatusLine(status, language, line);
  line->Append(u'\n');
  if ((code == kExitFailed || code == kExitNeedsAdministrator) &&
      failure.step != SwitchStep::None) {
    WriteFailedStep(failure, language, line);
  }
  if (failure.newPasswordKept) {
    line->Append(kPrefix.In(language));
    line->Append(kPasswordKept.In(language));
  }
  if (status == AutoLogonStatus::WrongPassword) WriteDomainHint(name, language, line);
  return code;
}

namespace {

constexpr Phrase kNotRead = {u8"no password could be read; nothing was changed.\n",
                             u8"未能读取密码，未做更改。\n"};
constexpr Phrase kPipeHint = {
    u8"%1: pipe the password as its first line (UTF-8, UTF-16 with a byte order mark, or the console's code page); for a blank password, a line end alone (\"\\n\"). Nothing was changed.\n",
    u8"%1。请将密码作为第一行传入（UTF-8、带字节顺序标记的 UTF-16 或控制台代码页），空密码只传一个换行符（\"\\n\"）。未做更改。\n"};

Phrase InputFault(InputError error) {
  switch (error) {
    case InputError::Empty: return {u8"standard input is empty", u8"标准输入为空"};
    case InputError::Nul:
      return {u8"the first line of standard input holds a NUL character",
              u8"标准输入的第一行含有 NUL 字符"};
    case InputError::TooLong:
      return {u8"the first line of standard input is longer than 4096 bytes",
              u8"标准输入的第一行超过 4096 字节"};
    case InputError::Undecodable:
      return {u8"standard input is neither UTF-16, UTF-8 nor the console's code page",
              u8"标准输入无法按 UTF-16、UTF-8 或控制台代码页读取"};
    case InputError::None:
    case InputError::ReadFailed: break;
  }
  return {};
}

// Why no password was taken, and what to pipe instead.
int RefuseInput(InputError error, Language language, const Io& io) {
  Text text;
  text.Append(kPrefix.In(language));
  if (error == InputError::None || error == InputError::ReadFailed) {
    text.Append(kNotRead.In(language));
    Say(io, true, text);
    return kExitFailed;
  }
  Text fault;
  fault.Append(InputFault(error).In(language));
  text.AppendFilled(kPipeHint.In(language), {fault.view()});
  Say(io, true, text);
  return kExitUsage;
}

constexpr Phrase kKioskConfigured = {
    u8"Assigned Access (Windows' kiosk mode) is configured on this machine: it signs its own account on through the same Winlogon values and may set them again.\n",
    u8"此计算机已配置分配的访问权限（Windows 展台模式）：它通过同样的 Winlogon 值让自己的账户登录，并可能再次设置这些值。\n"};

// The kiosk may undo a switch, or be undone by one: said, never refused,
// since an administrator may mean to take over.
void WriteKioskNote(Language language, Text* note) {
  if (autologon::AssignedAccessConfigured()) note->Append(kKioskConfigured.In(language));
}

// A note said as a line of its own, on standard error unless it is a result.
void SayNote(const Text& note, Language language, const Io& io, bool toError = true) {
  if (note.view().empty()) return;
  Text line;
  line.Append(kPrefix.In(language));
  line.Append(note.view());
  line.Append(u'\n');
  Say(io, toError, line);
}

// ---------------------------------------------------------------------------
// A password nobody knows: its refusals, and what a run says of the account

// Why this name can have no password nobody knows; nothing was written.
int SayNewPasswordRefused(autologon::NewPasswordRefusal refusal, std::u16string_view name,
                          Language language, const Io& io) {
  Text text;
  text.Append(kPrefix.In(language));
  const int code = WriteNewPasswordRefusal(refusal, name, language, &text);
  text.Append(u'\n');
  Say(io, true, text);
  return code;
}

// A password piped beside --new-password is refused, wiped unread.
bool RefusePipedPassword(Language language, const Io& io) {
  if (io.inputPiped == nullptr || !io.inputPiped(io.context)) return false;
  Text text;
  text.Append(kPrefix.In(language));
  WritePipedAsWell(language, &text);
  text.Append(u'\n');
  Say(io, true, text);
  return true;
}

// What a switch with a new password says of the account, as notes
// without the program's prefix or a line end: the account made, and what a
// reset loses; after a failure, that the password was changed, in the line.
struct AccountNotes {
  Text made;
  Text loss;
};

void WriteAccountNotes(const Arguments& arguments, const SwitchFailure& failure,
                       const autologon::NewPasswordOutcome& outcome, int code, Language language,
                       AccountNotes* notes, Text* line) {
  if (outcome.created) WriteAccountMade(arguments.userName, language, &notes->made);
  if (failure.newPasswordSet && outcome.profile != autologon::Known::No) {
    WriteDataLoss(language, &notes->loss);
  }
  if (failure.newPasswordSet && code != kExitOk) {
    line->Append(kPrefix.In(language));
    WritePasswordChanged(language, line);
    line->Append(u'\n');
  }
}

// "on" and "off": the outcome on standard output, or on standard error when
// it failed. With --json the object alone goes to standard output, holding
// the outcome's line and the notes, so that a run that did as asked writes
// nothing to standard error (a remediation script's rule); a failure still
// says there what failed.
template <typename Switch>
int RunSwitch(const Arguments& arguments, Language language, const Io& io, Switch doSwitch,
              const autologon::NewPasswordOutcome* newPassword = nullptr) {
  autologon::MachineState before;
  autologon::ReadMachineState(&before);
  SwitchFailure failure;
  const AutoLogonStatus status = doSwitch(&failure);
  Text replaced;
  if (arguments.command == Command::On &&
      (SwitchedOn(status) || status == AutoLogonStatus::ReplaceRefused)) {
    WriteReplaced(before, arguments.userName, status == AutoLogonStatus::ReplaceRefused, language,
                  &replaced);
  }
  Text kiosk;
  WriteKioskNote(language, &kiosk);
  Text line;
  const int code = WriteOutcome(status, failure, arguments.userName, language, &line);
  AccountNotes account;
  if (newPassword != nullptr) {
    WriteAccountNotes(arguments, failure, *newPassword, code, language, &account, &line);
  }
  if (!arguments.json || code != kExitOk) {
    SayNote(replaced, language, io);
    Say(io, arguments.json || code != kExitOk, line);
    SayNote(account.made, language, io, code != kExitOk);
    SayNote(account.loss, language, io);
    SayNote(kiosk, language, io);
  }
  if (arguments.json) {
    autologon::MachineState after;
    autologon::ReadMachineState(&after);
    SwitchNotes notes;
    notes.message = line.view();
    if (!notes.message.empty() && notes.message.back() == u'\n') notes.message.remove_suffix(1);
    for (const Text* note : {&replaced, &account.loss, &kiosk}) {
      if (!note->view().empty()) notes.warnings[notes.warningCount++] = note->view();
    }
    notes.newPassword = newPassword != nullptr;
    notes.newPasswordSet = failure.newPasswordSet;
    notes.accountCreated = newPassword != nullptr && newPassword->created;
    Text object;
    // Only what was written is a change: a switch that failed at the lock,
    // or found nothing to do, changed nothing.
    WriteSwitchJson(failure.wrote, before, after, notes, &object);
    Say(io, false, object);
  }
  return code;
}

constexpr Phrase kWarnings = {u8"Warnings: ", u8"警告："};
constexpr Phrase kAsAsked = {u8"Automatic logon is as asked.\n", u8"自动登录符合所需。\n"};
constexpr Phrase kNotAsAsked = {u8"Automatic logon is not as asked; differing: ",
                                u8"自动登录不符合所需，不同之处："};

// What may stop it though nothing differs (a password LAPS rotates, a count
// running down): warnings, never differences.
void AppendWarnings(const AutoLogonState& state, Language language, Text* out) {
  Warning warnings[kWarningCount];
  const std::size_t count = WarningsOf(state, warnings);
  if (count == 0) return;
  out->Append(kWarnings.In(language));
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out->AppendAscii(", ");
    out->AppendAscii(WarningName(warnings[i]));
  }
  out->Append(u'\n');
}

// Whether the machine is as asked, writing nothing.
int RunCheck(const Arguments& arguments, Language language, const Io& io) {
  autologon::SwitchOnRequest asked;
  asked.userName = arguments.userName;
  asked.logOnAgainAfterLogOff = arguments.afterLogoff;
  asked.logonCount = arguments.logonCount;
  autologon::Known passwordMatches = autologon::Known::Unknown;
  // A password nobody knows stands for the local account when Windows takes
  // the stored one: one logon, nothing piped.
  platform::Buffer<char16_t> local;
  if (arguments.newPassword) {
    const autologon::NewPasswordRefusal refusal =
        autologon::RefuseNewPasswordName(arguments.userName);
    if (refusal != autologon::NewPasswordRefusal::None) {
      return SayNewPasswordRefused(refusal, arguments.userName, language, io);
    }
    if (RefusePipedPassword(language, io)) return kExitUsage;
    if (autologon::LocalAccountName(arguments.userName, &local) == platform::kErrorSuccess) {
      asked.userName = local.view();
    }
    passwordMatches = autologon::StoredPasswordLogsOn(arguments.userName);
  }
  if (arguments.withPassword) {
    platform::Buffer<char16_t> password;
    const InputError read = io.readPassword(io.context, language, &password);
    if (read != InputError::None) {
      password.Clear();
      return RefuseInput(read, language, io);
    }
    passwordMatches = autologon::StoredSecretEquals(password.view());
    password.Clear();
  }
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  Property differing[kMaxProperties];
  const bool comparesPassword = arguments.withPassword || arguments.newPassword;
  const std::size_t count = DifferingProperties(
      state, asked, comparesPassword ? &passwordMatches : nullptr, differing);
  Text out;
  if (arguments.json) {
    autologon::LastStartUp lastStartUp;
    autologon::ReadLastStartUp(&lastStartUp);
    WriteCheckJson(differing, count, state, &lastStartUp, &out);
  } else if (count == 0) {
    out.Append(kAsAsked.In(language));
    AppendWarnings(state, language, &out);
  } else {
    out.Append(kNotAsAsked.In(language));
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out.AppendAscii(", ");
      out.AppendAscii(differing[i]);
    }
    out.Append(u'\n');
    AppendWarnings(state, language, &out);
  }
  Say(io, false, out);
  return count == 0 ? kExitOk : kExitFailed;
}

// What the next start-up will do, and why: text or JSON.
int RunStatus(const Arguments& arguments, Language language, const Io& io) {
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

// Switching on with a password nobody knows: refused with nothing read or
// written for a name that is no local account, or with a password piped.
int RunOnNewPassword(const Arguments& arguments, Language language, const Io& io) {
  // The name's form first, then the pipe, then the account: each asks more.
  autologon::NewPasswordRefusal refusal = autologon::RefuseNewPasswordName(arguments.userName);
  if (refusal == autologon::NewPasswordRefusal::None) {
    if (RefusePipedPassword(language, io)) return kExitUsage;
    refusal = autologon::RefuseNewPassword(arguments.userName, arguments.create);
  }
  if (refusal != autologon::NewPasswordRefusal::None) {
    return SayNewPasswordRefused(refusal, arguments.userName, language, io);
  }
  autologon::RecordSwitchesAs(autologon::SwitchProgram::CommandLine,
                              language == Language::Chinese);
  autologon::NewPasswordRequest request;
  request.userName = arguments.userName;
  request.logOnAgainAfterLogOff = arguments.afterLogoff;
  request.logonCount = arguments.logonCount;
  request.noReplace = arguments.noReplace;
  request.rotate = arguments.rotate;
  request.create = arguments.create;
  autologon::NewPasswordOutcome outcome;
  return RunSwitch(
      arguments, language, io,
      [&](SwitchFailure* failure) {
        return autologon::SwitchOnWithNewPassword(request, failure, &outcome);
      },
      &outcome);
}

// Switching on with the password from standard input, wiped after.
int RunOn(const Arguments& arguments, Language language, const Io& io) {
  if (arguments.newPassword) return RunOnNewPassword(arguments, language, io);
  platform::Buffer<char16_t> password;
  const InputError read = io.readPassword(io.context, language, &password);
  if (read != InputError::None) {
    password.Clear();
    return RefuseInput(read, language, io);
  }
  autologon::RecordSwitchesAs(autologon::SwitchProgram::CommandLine,
                              language == Language::Chinese);
  autologon::SwitchOnRequest request;
  request.userName = arguments.userName;
  request.password = password.view();
  request.logOnAgainAfterLogOff = arguments.afterLogoff;
  request.logonCount = arguments.logonCount;
  request.noReplace = arguments.noReplace;
  const int code = RunSwitch(arguments, language, io, [&](SwitchFailure* failure) {
    return autologon::SwitchOnAsAsked(request, failure);
  });
  password.Clear();
  return code;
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
    case Command::Status:
      return RunStatus(arguments, language, io);
    case Command::Off:
      autologon::RecordSwitchesAs(autologon::SwitchProgram::CommandLine,
                                  language == Language::Chinese);
      return RunSwitch(arguments, language, io, [](SwitchFailure* failure) {
        return autologon::SwitchOffAsAsked(failure);
      });
    case Command::On:
      return RunOn(arguments, language, io);
    case Command::Check:
      return RunCheck(arguments, language, io);
    case Command::Dsc:
      return RunDsc(arguments.dscOperation, language, io);
  }
  return kExitFailed;
}


}  // namespace cli
