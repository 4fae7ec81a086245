// status's text for a person, in either language.
#include "StatusReport.h"

#include <cstddef>

#include "StartUpReport.h"
#include "autologon/AccountName.h"
#include "autologon/Table.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;

namespace {

using autologon::WinlogonValue;

bool HasUserName(const AutoLogonState& state) {
  return !state.Text(WinlogonValue::DefaultUserName).empty();
}

constexpr Phrase kOnWillLogOn = Phrase{u8"Auto-logon is on: the next start-up logs on as %1.",
                                       u8"自动登录：已开启，下次启动将以此账户登录：%1。"};
constexpr Phrase kOnButBlocked =
    Phrase{u8"Auto-logon is on, but the next start-up will not log anyone on.",
           u8"自动登录：已开启，但下次启动不会自动登录任何人。"};
constexpr Phrase kOff = Phrase{u8"Auto-logon is off: the next start-up shows the logon screen.",
                               u8"自动登录：已关闭，下次启动将显示登录界面。"};
constexpr Phrase kAccount = Phrase{u8"Account: ", u8"账户："};
constexpr Phrase kNoAccount = Phrase{u8"(none set)", u8"（未设置）"};
constexpr Phrase kYes = Phrase{u8"yes", u8"是"};
constexpr Phrase kNo = Phrase{u8"no", u8"否"};
constexpr Phrase kInTheWay = Phrase{u8"What stands in the way:", u8"妨碍因素："};
constexpr Phrase kMayBeInTheWay = Phrase{u8"What may stand in the way:", u8"可能的妨碍因素："};
constexpr Phrase kStored = Phrase{u8"Password stored in LSA: ", u8"LSA 中已存储密码："};
constexpr Phrase kTokenInstead = Phrase{u8"no (restart sign-on's token is stored in its place)",
                                       u8"否（其位置存放的是重启登录的令牌）"};
constexpr Phrase kUnknownNeedsAdmin =
    Phrase{u8"unknown (needs administrator rights)", u8"未知（需要管理员权限）"};
constexpr Phrase kExpiresIn =
    Phrase{u8"Days until the password expires: ", u8"距密码过期的天数："};
constexpr Phrase kChecked =
    Phrase{u8"Stored password checked with one logon: ", u8"已用一次登录检验存储的密码："};
constexpr Phrase kAccepted = Phrase{u8"accepted.", u8"通过。"};
constexpr Phrase kRefused = Phrase{u8"refused (error %1).", u8"被拒绝（错误 %1）。"};
constexpr Phrase kUnsettled =
    Phrase{u8"no answer that settles it (error %1).", u8"结果不确定（错误 %1）。"};
constexpr Phrase kNotChecked = {
    u8"The stored password could not be checked (it needs administrator rights, a user name and a stored password).",
    u8"无法检验存储的密码（需要管理员权限、用户名和已存储的密码）。"};
constexpr Phrase kChangedAt =
    Phrase{u8"Winlogon key last changed: ", u8"Winlogon 键上次更改时间："};
constexpr Phrase kLastSwitch = Phrase{u8"Last switch on the record: ", u8"记录中的上一次切换："};
constexpr Phrase kNoLastSwitch =
    Phrase{u8"none found (or the Application log cannot be read).",
           u8"未找到（或无法读取应用程序日志）。"};
constexpr Phrase kSwitchedOnAction = Phrase{u8"on", u8"开启"};
constexpr Phrase kSwitchedOffAction = Phrase{u8"off", u8"关闭"};
constexpr Phrase kFailedAction = Phrase{u8"failed", u8"失败"};
constexpr Phrase kSwitchBy = {u8"%1, at %2, by %3 with %4.\n", u8"%1，时间 %2，执行者 %3，程序 %4。\n"};
constexpr Phrase kSwitchByFor = {u8"%1, at %2, by %3 with %4, for %5.\n",
                                 u8"%1，时间 %2，执行者 %3，程序 %4，账户 %5。\n"};
constexpr Phrase kNothingInTheWay = Phrase{u8"Nothing stands in the way.", u8"没有妨碍因素。"};

// Each of Winlogon's values with its line in the report, or none where
// another line says it (the verdict, the account, a blocker). A line's value
// reads as its row says Winlogon reads it: yes or no, a number, a name; a
// value that is absent has no line, but for yes or no, which reads "no".
struct ValueLine {
  WinlogonValue value;
  Phrase label;
};
constexpr ValueLine kValueLines[] = {
    {WinlogonValue::AutoAdminLogon, {}},
    {WinlogonValue::DefaultUserName, {}},
    {WinlogonValue::DefaultDomainName, {}},
    {WinlogonValue::ForceAutoLogon,
     {u8"Log on again after each log-off (ForceAutoLogon): ", u8"注销后重新自动登录（ForceAutoLogon）："}},
    {WinlogonValue::AutoLogonCount,
     {u8"Start-ups left before Windows switches it off (AutoLogonCount): ",
      u8"Windows 关闭自动登录前剩余的启动次数（AutoLogonCount）："}},
    {WinlogonValue::DefaultPassword, {}},
};
static_assert(sizeof kValueLines / sizeof kValueLines[0] == autologon::kWinlogonValueCount,
              "a line, or none, for every value of Winlogon's");
static_assert(autologon::RowsFollow(kValueLines, &ValueLine::value), "in the order of the values");

void AppendValueLines(const AutoLogonState& state, Language language, Text* out) {
  using autologon::ReadAs;
  for (const ValueLine& line : kValueLines) {
    if (line.label.english.empty()) continue;
    const autologon::ValueRead& read = state[line.value];
    const ReadAs readAs = autologon::RowOf(line.value).readAs;
    const bool yesOrNo = readAs == ReadAs::TextOne || readAs == ReadAs::TextOrNumberOne;
    if (!read.present && !yesOrNo) continue;
    out->Append(line.label.In(language));
    if (readAs == ReadAs::Count) {
      out->AppendNumber(read.number);
    } else if (readAs == ReadAs::Name) {
      out->Append(read.text.view());
    } else {
      out->Append((read.on || readAs == ReadAs::Presence ? kYes : kNo).In(language));
    }
    out->Append(u'\n');
  }
}

void AppendAccount(const AutoLogonState& state, Language language, Text* out) {
  if (!HasUserName(state)) {
    out->Append(kNoAccount.In(language));
    return;
  }
  out->Append(autologon::PrintAccount(state).view());
}

void AppendVerdict(const AutoLogonState& state, Language language, Text* out) {
  if (WillLogOn(state)) {
    Text account;
    AppendAccount(state, language, &account);
    out->AppendFilled(kOnWillLogOn.In(language), {account.view()});
  } else {
    out->Append((state.On(WinlogonValue::AutoAdminLogon) ? kOnButBlocked : kOff).In(language));
  }
  out->Append(u'\n');
}

// value: a text of the machine's (UTF-16) or one of ours (UTF-8).
template <typename View>
void AppendLine(const Phrase& label, View value, Language language, Text* out) {
  out->Append(label.In(language));
  out->Append(value);
  out->Append(u'\n');
}

void AppendPasswordFacts(const AutoLogonState& state, Language language, Text* out) {
  const Phrase& stored = state.passwordStored == Known::Yes  ? kYes
                         : state.restartSignOnToken         ? kTokenInstead
                         : state.passwordStored == Known::No ? kNo
                                                             : kUnknownNeedsAdmin;
  AppendLine(kStored, stored.In(language), language, out);
  if (state.hasPasswordExpiresInDays) {
    out->Append(kExpiresIn.In(language));
    AppendSigned(state.passwordExpiresInDays, out);
    out->Append(u'\n');
  }
  if (!state.verifyRequested) return;
  if (!state.logonAttempted) {
    out->Append(kNotChecked.In(language));
    out->Append(u'\n');
    return;
  }
  out->Append(kChecked.In(language));
  if (state.verified == Known::Yes) {
    out->Append(kAccepted.In(language));
  } else {
    Text answer;
    answer.AppendNumber(state.logonAnswer);
    out->AppendFilled((state.verified == Known::No ? kRefused : kUnsettled).In(language),
                      {answer.view()});
  }
  out->Append(u'\n');
}

// "on, at 2024-01-02T03:04:05Z, by TESTPC\admin with velmora-cli, for CORP\alice."
void AppendLastSwitch(const autologon::LastSwitch& last, Language language, Text* out) {
  out->Append(kLastSwitch.In(language));
  if (!last.found) {
    out->Append(kNoLastSwitch.In(language));
    out->Append(u'\n');
    return;
  }
  using autologon::SwitchAction;
  Text action;
  action.Append((last.action == SwitchAction::On    ? kSwitchedOnAction
                 : last.action == SwitchAction::Off ? kSwitchedOffAction
                                                    : kFailedAction)
                    .In(language));
  Text at;
  AppendUtcTime(last.at, &at);
  out->AppendFilled((last.account.empty() ? kSwitchBy : kSwitchByFor).In(language),
                    {action.view(), at.view(), last.by.view(), last.program.view(),
                     last.account.view()});
}

// Each name on a line of its own with what it means and how to clear it.
template <typename Item, std::size_t N>
void AppendList(const Phrase& heading, const Item (&items)[N], std::size_t count,
                Language language, Text* out) {
  if (count == 0) return;
  out->Append(heading.In(language));
  out->Append(u'\n');
  for (std::size_t i = 0; i < count; ++i) {
    out->AppendAscii("  ");
    out->AppendAscii(RowOf(items[i]).name);
    out->AppendAscii(": ");
    out->Append(RowOf(items[i]).help.In(language));
    out->Append(u'\n');
  }
}

}  // namespace

void WriteStatusReport(const AutoLogonState& state, Language language, Text* out,
                       const autologon::LastStartUp* lastStartUp) {
  AppendVerdict(state, language, out);
  out->Append(kAccount.In(language));
  AppendAccount(state, language, out);
  out->Append(u'\n');
  AppendValueLines(state, language, out);
  AppendPasswordFacts(state, language, out);
  if (state.hasWinlogonChangedAt) {
    out->Append(kChangedAt.In(language));
    AppendUtcTime(state.winlogonChangedAt, out);
    out->Append(u'\n');
  }
  AppendLastSwitch(state.lastSwitch, language, out);
  if (lastStartUp != nullptr) WriteLastStartUpLine(*lastStartUp, language, out);

  Blocker blockers[kBlockerCount];
  const std::size_t blockerCount = BlockersOf(state, blockers);
  Warning warnings[kWarningCount];
  const std::size_t warningCount = WarningsOf(state, warnings);
  if (blockerCount == 0 && state.On(WinlogonValue::AutoAdminLogon)) {
    out->Append(kNothingInTheWay.In(language));
    out->Append(u'\n');
  }
  AppendList(kInTheWay, blockers, blockerCount, language, out);
  AppendList(kMayBeInTheWay, warnings, warningCount, language, out);
}

}  // namespace cli
