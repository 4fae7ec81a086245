#include "Run.h"

#include "StatusReport.h"
#include "autologon/LastStartUp.h"

#include "platform/Platform.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::AutoLogonStatus;

// ---------------------------------------------------------------------------
// Outcomes

namespace {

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
    {AutoLogonStatus::SwitchedOnButPolicy, kExitOk,
     u"Note: set, but a system policy will stop automatic logon!"},
};
static_assert(sizeof(kOutcomes) / sizeof(kOutcomes[0]) == autologon::kAutoLogonStatusCount,
              "every status needs its exit code and line");

constexpr bool InOrder() {
  for (std::size_t i = 0; i < sizeof(kOutcomes) / sizeof(kOutcomes[0]); ++i) {
    if (static_cast<std::size_t>(kOutcomes[i].status) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "rows follow the enumeration");

const Outcome* OutcomeOf(AutoLogonStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < autologon::kAutoLogonStatusCount ? &kOutcomes[index] : nullptr;
}

}  // namespace

int ExitCodeOf(AutoLogonStatus status) {
  const Outcome* outcome = OutcomeOf(status);
  return outcome != nullptr ? outcome->exitCode : kExitFailed;
}

std::u16string_view StatusLine(AutoLogonStatus status, Language language) {
  const Outcome* outcome = OutcomeOf(status);
  if (outcome == nullptr) return {};
  return language == Language::Chinese ? autologon::StatusTextW(status) : outcome->english;
}

// ---------------------------------------------------------------------------
// One run

namespace {

void Say(const Io& io, bool toError, const Text& text) { io.write(io.context, toError, text.view()); }

using autologon::SwitchFailure;
using autologon::SwitchStep;

constexpr Phrase kPrefix = {u"velmora-cli: ", u"velmora-cli\uff1a"};

Phrase StepPhrase(SwitchStep step) {
  switch (step) {
    case SwitchStep::None: break;
    case SwitchStep::ComputerName:
      return {u"reading this computer's name", u"\u8bfb\u53d6\u672c\u673a\u540d\u79f0"};
    case SwitchStep::SwitchOff:
      return {u"writing AutoAdminLogon = 0", u"\u5199\u5165 AutoAdminLogon = 0"};
    case SwitchStep::DeleteClearText:
      return {u"deleting the clear-text DefaultPassword",
              u"\u5220\u9664\u660e\u6587 DefaultPassword"};
    case SwitchStep::DeleteClearText32:
      return {u"deleting the clear-text DefaultPassword under WOW6432Node",
              u"\u5220\u9664 WOW6432Node \u4e0b\u7684\u660e\u6587 DefaultPassword"};
    case SwitchStep::WriteDomain:
      return {u"writing DefaultDomainName", u"\u5199\u5165 DefaultDomainName"};
    case SwitchStep::WriteUserName:
      return {u"writing DefaultUserName", u"\u5199\u5165 DefaultUserName"};
    case SwitchStep::StoreSecret:
      return {u"storing the password in LSA", u"\u5c06\u5bc6\u7801\u5b58\u5165 LSA"};
    case SwitchStep::WriteForce:
      return {u"writing ForceAutoLogon = 1", u"\u5199\u5165 ForceAutoLogon = 1"};
    case SwitchStep::DeleteLogonCount:
      return {u"deleting AutoLogonCount", u"\u5220\u9664 AutoLogonCount"};
    case SwitchStep::SwitchOn:
      return {u"writing AutoAdminLogon = 1", u"\u5199\u5165 AutoAdminLogon = 1"};
    case SwitchStep::DeleteForce:
      return {u"deleting ForceAutoLogon", u"\u5220\u9664 ForceAutoLogon"};
    case SwitchStep::DeleteSecret:
      return {u"deleting the password from LSA", u"\u4ece LSA \u5220\u9664\u5bc6\u7801"};
  }
  return {u"", u""};
}

// "storing the password in LSA: <Windows' text> (2)", for an administrator.
void WriteFailedStep(const SwitchFailure& failure, Language language, Text* out) {
  out->Append(kPrefix.In(language));
  out->Append(StepPhrase(failure.step).In(language));
  out->Append(language == Language::Chinese ? u"\uff1a" : u": ");
  platform::Buffer<char16_t> message;
  const std::uint16_t languageId = language == Language::Chinese ? 0x0804 : 0x0409;
  if (platform::SystemMessage(failure.error, languageId, &message) == platform::kErrorSuccess &&
      !message.empty()) {
    out->Append(message.view());
  } else {
    out->Append(language == Language::Chinese ? u"Windows \u9519\u8bef" : u"Windows error");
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
    out->Append(u"\u63d0\u793a\uff1aDefaultDomainName \u4e3a\u201c");
    out->Append(domain.view());
    out->Append(u"\u201d\uff0c\u4e0d\u5e26\u57df\u7684\u7528\u6237\u540d\u5728\u8be5\u57df\u4e2d"
                u"\u9a8c\u8bc1\u3002\u672c\u673a\u8d26\u6237\u8bf7\u7528 .\\");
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
      text.Append(chinese ? u"\u672a\u80fd\u8bfb\u53d6\u5bc6\u7801\uff0c\u672a\u505a\u66f4\u6539\u3002\n"
                          : u"no password could be read; nothing was changed.\n");
      Say(io, true, text);
      return kExitFailed;
    case InputError::Empty:
      text.Append(chinese ? u"\u6807\u51c6\u8f93\u5165\u4e3a\u7a7a"
                          : u"standard input is empty");
      break;
    case InputError::Nul:
      text.Append(chinese ? u"\u6807\u51c6\u8f93\u5165\u7684\u7b2c\u4e00\u884c\u542b\u6709 NUL \u5b57\u7b26"
                          : u"the first line of standard input holds a NUL character");
      break;
    case InputError::TooLong:
      text.Append(chinese ? u"\u6807\u51c6\u8f93\u5165\u7684\u7b2c\u4e00\u884c\u8d85\u8fc7 4096 \u5b57\u8282"
                          : u"the first line of standard input is longer than 4096 bytes");
      break;
    case InputError::Undecodable:
      text.Append(chinese ? u"\u6807\u51c6\u8f93\u5165\u65e0\u6cd5\u6309 UTF-16\u3001UTF-8 \u6216\u63a7\u5236\u53f0\u4ee3\u7801\u9875\u8bfb\u53d6"
                          : u"standard input is neither UTF-16, UTF-8 nor the console's code page");
      break;
  }
  text.Append(chinese
                  ? u"\u3002\u8bf7\u5c06\u5bc6\u7801\u4f5c\u4e3a\u7b2c\u4e00\u884c\u4f20\u5165\uff08UTF-8\u3001\u5e26\u5b57\u8282\u987a\u5e8f\u6807\u8bb0"
                    u"\u7684 UTF-16 \u6216\u63a7\u5236\u53f0\u4ee3\u7801\u9875\uff09\uff0c\u7a7a\u5bc6\u7801\u53ea\u4f20\u4e00\u4e2a"
                    u"\u6362\u884c\u7b26\uff08\"\\n\"\uff09\u3002\u672a\u505a\u66f4\u6539\u3002\n"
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
