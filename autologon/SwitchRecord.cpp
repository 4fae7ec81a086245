// The event of each switch, in the language of the program's texts.
#include "SwitchRecord.h"

#include "AccountName.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <cstddef>

namespace autologon {
namespace {

struct Recorder {
  SwitchProgram program = SwitchProgram::Window;
  platform::Language language = platform::Language::Chinese;
};

Recorder& Current() {
  static Recorder recorder;
  return recorder;
}

using platform::Text;
using platform::WidePhrase;

constexpr WidePhrase kWindow = {u"the Velmora window", u"Velmora 窗口"};
constexpr WidePhrase kSwitchedOn = {
    u"Automatic logon was switched on for %1 (ForceAutoLogon: %2, AutoLogonCount: %3).",
    u"已为 %1 开启自动登录（ForceAutoLogon：%2，AutoLogonCount：%3）。"};
constexpr WidePhrase kForceLeftAsIs = {u"left as it was", u"保持原样"};
constexpr WidePhrase kYes = {u"yes", u"是"};
constexpr WidePhrase kNo = {u"no", u"否"};
constexpr WidePhrase kNoCount = {u"none", u"无"};
constexpr WidePhrase kSwitchOnFailed = {u"Switching automatic logon on for %1 failed",
                                        u"为 %1 开启自动登录失败。"};
constexpr WidePhrase kSwitchedOff = {u"Automatic logon was switched off.", u"已关闭自动登录。"};
constexpr WidePhrase kSwitchedOffFor = {u"Automatic logon for %1 was switched off.",
                                        u"已关闭 %1 的自动登录。"};
constexpr WidePhrase kSwitchOffFailed = {u"Switching automatic logon off failed",
                                         u"关闭自动登录失败。"};
constexpr WidePhrase kSwitchOffForFailed = {u"Switching automatic logon off for %1 failed",
                                            u"关闭 %1 的自动登录失败。"};
constexpr WidePhrase kAtStep = {u" at step %1: Windows error %2.", u"失败步骤：%1，Windows 错误 %2。"};
constexpr WidePhrase kBy = {u" By %1 with %2.", u"执行者：%1，程序：%2。"};
constexpr WidePhrase kBySignedIn = {u" By %1 (signed in: %3) with %2.",
                                    u"执行者：%1（登录用户：%3），程序：%2。"};

void AppendAccount(std::u16string_view user, std::u16string_view domain, Text* out) {
  out->Append(PrintAccount(user, domain).view());
}

struct Fields {
  Text text;
  Text account;
  Text runner;
  Text signedIn;  // the session's user, when it is not the runner
  Text step;
  Text error;
};

std::u16string_view ProgramName(SwitchProgram program, platform::Language language) {
  return program == SwitchProgram::CommandLine ? u"velmora-cli" : kWindow.In(language);
}

// The strings every event carries after its text, for scripts that read
// them one by one: the program, who ran it, the account switched to, the
// failed step, Windows' error, and the user signed in to the session when
// that is not who ran it.
void Report(std::uint16_t type, std::uint32_t eventId, const Fields& fields) {
  const Recorder& recorder = Current();
  const char16_t* const strings[] = {
      fields.text.c_str(),
      recorder.program == SwitchProgram::CommandLine ? u"velmora-cli" : u"Velmora",
      fields.runner.c_str(),
      fields.account.c_str(),
      fields.step.c_str(),
      fields.error.c_str(),
      fields.signedIn.c_str(),
  };
  // Whatever the log answers, the switch has ended as it has.
  platform::ReportSwitchEvent(type, eventId, strings,
                              static_cast<std::uint16_t>(sizeof strings / sizeof strings[0]));
}

void ReadRunner(Fields* fields) {
  platform::Buffer<char16_t> runner;
  if (platform::RunningAccountName(&runner) == platform::kErrorSuccess && !runner.empty()) {
    fields->runner.Append(runner.view());
  } else {
    fields->runner.Append(u"?");
  }
}

// An elevated program may run as another account than the person at the
// machine (Administrator protection, over-the-shoulder elevation).
void ReadSignedIn(Fields* fields) {
  platform::Buffer<char16_t> user;
  platform::Buffer<char16_t> domain;
  if (platform::SessionUser(&user, &domain) != platform::kErrorSuccess || user.empty()) return;
  Text session;
  AppendAccount(user.view(), domain.view(), &session);
  const std::u16string_view sessionName(session.c_str());
  const std::u16string_view runnerName(fields->runner.c_str());
  // Without its domain, the session's name is compared with the runner's.
  AccountName runner;
  const bool parsed = domain.empty() && ParseAccountName(runnerName, &runner) == AccountParse::Ok;
  const std::u16string_view runnerUser = parsed ? runner.name.view() : runnerName;
  if (!platform::EqualNoCase(sessionName, runnerUser)) fields->signedIn.Append(sessionName);
}

void ReadFailure(const SwitchFailure& failure, Fields* fields) {
  fields->step.Append(StepName(failure.step));
  fields->error.AppendNumber(failure.error);
}

// " By DOMAIN\admin with velmora-cli."
void AppendBy(const Fields& fields, Text* text) {
  const Recorder& recorder = Current();
  const bool signedIn = !fields.signedIn.view().empty();
  text->AppendFilled((signedIn ? kBySignedIn : kBy).In(recorder.language),
                     {fields.runner.view(), ProgramName(recorder.program, recorder.language),
                      fields.signedIn.view()});
}

// " at step WriteUserName: Windows error 5."
void AppendFailure(const Fields& fields, Text* text) {
  text->AppendFilled(kAtStep.In(Current().language), {fields.step.view(), fields.error.view()});
}

// That the account's password was set anew, never what it is: after a
// switch on, and after one that failed.
constexpr WidePhrase kPasswordChanged = {
    u" The account's password was changed; running it again finishes the switch.",
    u"该账户的密码已更改；再次运行即可完成切换。"};
constexpr WidePhrase kNewPasswordSet = {u" The account was given a new password that nobody knows.",
                                        u"已为该账户设置无人知晓的新密码。"};

void AppendNewPassword(const SwitchedOn& account, bool switched, Text* text) {
  if (account.newPassword) {
    text->Append((switched ? kNewPasswordSet : kPasswordChanged).In(Current().language));
  }
}

}  // namespace

void RecordSwitchesAs(SwitchProgram program, bool chinese) {
  Current().program = program;
  Current().language = chinese ? platform::Language::Chinese : platform::Language::English;
}

void RecordSwitchOn(const SwitchedOn& account, const SwitchFailure& failure) {
  Fields fields;
  AppendAccount(account.userName, account.domainName, &fields.account);
  ReadRunner(&fields);
  ReadSignedIn(&fields);
  const platform::Language language = Current().language;
  Text& text = fields.text;
  if (failure.step != SwitchStep::None) {
    ReadFailure(failure, &fields);
    text.AppendFilled(kSwitchOnFailed.In(language), {fields.account.view()});
    AppendFailure(fields, &text);
    AppendNewPassword(account, false, &text);
    AppendBy(fields, &text);
    Report(platform::kEventError, kEventSwitchOnFailed, fields);
    return;
  }
  const WidePhrase& force = account.forceLeftAsIs             ? kForceLeftAsIs
                            : account.logOnAgainAfterLogOff ? kYes
                                                            : kNo;
  Text count;
  if (account.logonCount != 0) {
    count.AppendNumber(account.logonCount);
  } else {
    count.Append(kNoCount.In(language));
  }
  text.AppendFilled(kSwitchedOn.In(language),
                    {fields.account.view(), force.In(language), count.view()});
  AppendNewPassword(account, true, &text);
  AppendBy(fields, &text);
  Report(platform::kEventInformation, kEventSwitchedOn, fields);
}

void RecordSwitchOff(std::u16string_view userName, std::u16string_view domainName,
                     const SwitchFailure& failure) {
  Fields fields;
  if (!userName.empty()) AppendAccount(userName, domainName, &fields.account);
  ReadRunner(&fields);
  ReadSignedIn(&fields);
  const platform::Language language = Current().language;
  const bool named = !fields.account.view().empty();
  Text& text = fields.text;
  if (failure.step == SwitchStep::None) {
    text.AppendFilled((named ? kSwitchedOffFor : kSwitchedOff).In(language),
                      {fields.account.view()});
    AppendBy(fields, &text);
    Report(platform::kEventInformation, kEventSwitchedOff, fields);
    return;
  }
  ReadFailure(failure, &fields);
  text.AppendFilled((named ? kSwitchOffForFailed : kSwitchOffFailed).In(language),
                    {fields.account.view()});
  AppendFailure(fields, &text);
  AppendBy(fields, &text);
  Report(platform::kEventError, kEventSwitchOffFailed, fields);
}

}  // namespace autologon
