#include "Run.h"

#include "StatusReport.h"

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
// Bytes

std::string_view PasswordLineOf(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.size() >= kBom.size() && std::string_view(bytes.data(), kBom.size()) == kBom) {
    bytes = std::string_view(bytes.data() + kBom.size(), bytes.size() - kBom.size());
  }
  std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) end = bytes.size();
  if (end > 0 && bytes[end - 1] == '\r') --end;
  return std::string_view(bytes.data(), end);
}

// ---------------------------------------------------------------------------
// One run

namespace {

void Say(const Io& io, bool toError, const Text& text) { io.write(io.context, toError, text.view()); }

int RunAction(AutoLogonStatus status, Language language, const Io& io) {
  const int code = ExitCodeOf(status);
  Text line;
  line.Append(StatusLine(status, language));
  line.Append(u'\n');
  Say(io, code != kExitOk, line);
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
    case Command::Status: {
      AutoLogonState state;
      autologon::ReadAutoLogonState(&state);
      if (arguments.verify) autologon::VerifyStoredPassword(&state);
      Text report;
      if (arguments.json) {
        WriteStatusJson(state, &report);
      } else {
        WriteStatusReport(state, language, &report);
      }
      Say(io, false, report);
      return StatusExitCode(state);
    }
    case Command::Off:
      return RunAction(autologon::CancelAutoLogon(), language, io);
    case Command::On: {
      platform::Buffer<char16_t> password;
      if (!io.readPassword(io.context, language, &password)) return kExitFailed;
      const AutoLogonStatus status =
          autologon::ApplyAutoLogonW(arguments.userName, password.view(), arguments.afterLogoff);
      password.Clear();
      return RunAction(status, language, io);
    }
  }
  return kExitFailed;
}


}  // namespace cli
