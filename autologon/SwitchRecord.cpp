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
  bool chinese = true;
};

Recorder& Current() {
  static Recorder recorder;
  return recorder;
}

using platform::Text;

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

std::u16string_view ProgramName(SwitchProgram program, bool chinese) {
  if (program == SwitchProgram::CommandLine) return u"velmora-cli";
  return chinese ? u"Velmora 窗口" : u"the Velmora window";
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
  std::u16string_view runnerUser = runnerName;
  const std::size_t slash = runnerName.find(u'\\');
  if (domain.empty() && slash != std::u16string_view::npos) runnerUser.remove_prefix(slash + 1);
  if (!platform::EqualNoCase(sessionName, runnerUser)) fields->signedIn.Append(sessionName);
}

void ReadFailure(const SwitchFailure& failure, Fields* fields) {
  fields->step.Append(StepName(failure.step));
  fields->error.AppendNumber(failure.error);
}

// "by DOMAIN\admin with velmora-cli."
void AppendBy(const Fields& fields, Text* text) {
  const Recorder& recorder = Current();
  if (recorder.chinese) {
    text->Append(u"执行者：");
    text->Append(fields.runner.c_str());
    if (*fields.signedIn.c_str() != u'\0') {
      text->Append(u"（登录用户：");
      text->Append(fields.signedIn.c_str());
      text->Append(u"）");
    }
    text->Append(u"，程序：");
    text->Append(ProgramName(recorder.program, true));
    text->Append(u"。");
  } else {
    text->Append(u" By ");
    text->Append(fields.runner.c_str());
    if (*fields.signedIn.c_str() != u'\0') {
      text->Append(u" (signed in: ");
      text->Append(fields.signedIn.c_str());
      text->Append(u")");
    }
    text->Append(u" with ");
    text->Append(ProgramName(recorder.program, false));
    text->Append(u".");
  }
}

// "at step WriteUserName: Windows error 5."
void AppendFailure(const Fields& fields, Text* text) {
  if (Current().chinese) {
    text->Append(u"失败步骤：");
    text->Append(fields.step.c_str());
    text->Append(u"，Windows 错误 ");
    text->Append(fields.error.c_str());
    text->Append(u"。");
  } else {
    text->Append(u" at step ");
    text->Append(fields.step.c_str());
    text->Append(u": Windows error ");
    text->Append(fields.error.c_str());
    text->Append(u".");
  }
}

// " for CORP\bob", or "CORP\bob 的": whose auto-logon switching off ended,
// when it was read.
void AppendEndedAccount(const Fields& fields, bool chinese, Text* text) {
  if (fields.account.view().empty()) return;
  text->Append(chinese ? u" " : u" for ");
  text->Append(fields.account.view());
  if (chinese) text->Append(u" 的");
}

// That the account's password was set anew, never what it is: English and
// Chinese, after a switch on and after one that failed.
constexpr std::u16string_view kNewPasswordTexts[2][2] = {
    {u" The account's password was changed; running it again finishes the switch.",
     u"该账户的密码已更改；再次运行即可完成切换。"},
    {u" The account was given a new password that nobody knows.",
     u"已为该账户设置无人知晓的新密码。"}};

void AppendNewPassword(const SwitchedOn& account, bool chinese, bool switched, Text* text) {
  if (account.newPassword) text->Append(kNewPasswordTexts[switched ? 1 : 0][chinese ? 1 : 0]);
}

}  // namespace

void RecordSwitchesAs(SwitchProgram program, bool chinese) {
  Current().program = program;
  Current().chinese = chinese;
}

void RecordSwitchOn(const SwitchedOn& account, const SwitchFailure& failure) {
  Fields fields;
  AppendAccount(account.userName, account.domainName, &fields.account);
  ReadRunner(&fields);
  ReadSignedIn(&fields);
  const bool chinese = Current().chinese;
  Text& text = fields.text;
  if (failure.step == SwitchStep::None) {
    if (chinese) {
      text.Append(u"已为 ");
      text.Append(fields.account.c_str());
      text.Append(u" 开启自动登录（ForceAutoLogon：");
      text.Append(account.forceLeftAsIs ? u"保持原样" : account.logOnAgainAfterLogOff ? u"是" : u"否");
      text.Append(u"，AutoLogonCount：");
    } else {
      text.Append(u"Automatic logon was switched on for ");
      text.Append(fields.account.c_str());
      text.Append(u" (ForceAutoLogon: ");
      text.Append(account.forceLeftAsIs    ? u"left as it was"
                  : account.logOnAgainAfterLogOff ? u"yes"
                                           : u"no");
      text.Append(u", AutoLogonCount: ");
    }
    if (account.logonCount != 0) {
      text.AppendNumber(account.logonCount);
    } else {
      text.Append(chinese ? u"无" : u"none");
    }
    text.Append(chinese ? u"）。" : u").");
    AppendNewPassword(account, chinese, true, &text);
    AppendBy(fields, &text);
    Report(platform::kEventInformation, kEventSwitchedOn, fields);
    return;
  }
  ReadFailure(failure, &fields);
  if (chinese) {
    text.Append(u"为 ");
    text.Append(fields.account.c_str());
    text.Append(u" 开启自动登录失败。");
  } else {
    text.Append(u"Switching automatic logon on for ");
    text.Append(fields.account.c_str());
    text.Append(u" failed");
  }
  AppendFailure(fields, &text);
  AppendNewPassword(account, chinese, false, &text);
  AppendBy(fields, &text);
  Report(platform::kEventError, kEventSwitchOnFailed, fields);
}

void RecordSwitchOff(std::u16string_view userName, std::u16string_view domainName,
                     const SwitchFailure& failure) {
  Fields fields;
  if (!userName.empty()) AppendAccount(userName, domainName, &fields.account);
  ReadRunner(&fields);
  ReadSignedIn(&fields);
  const bool chinese = Current().chinese;
  Text& text = fields.text;
  if (failure.step == SwitchStep::None) {
    text.Append(chinese ? u"已关闭" : u"Automatic logon");
    AppendEndedAccount(fields, chinese, &text);
    text.Append(chinese ? u"自动登录。" : u" was switched off.");
    AppendBy(fields, &text);
    Report(platform::kEventInformation, kEventSwitchedOff, fields);
    return;
  }
  ReadFailure(failure, &fields);
  text.Append(chinese ? u"关闭" : u"Switching automatic logon off");
  AppendEndedAccount(fields, chinese, &text);
  text.Append(chinese ? u"自动登录失败。" : u" failed");
  AppendFailure(fields, &text);
  AppendBy(fields, &text);
  Report(platform::kEventError, kEventSwitchOffFailed, fields);
}

}  // namespace autologon
