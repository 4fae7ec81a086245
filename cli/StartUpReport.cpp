// The last start-up in status's text and JSON.
#include "StartUpReport.h"

#include <cstddef>
#include <cstdint>

#include "StatusReport.h"
#include "autologon/AccountName.h"
#include "autologon/Table.h"

namespace cli {

using autologon::LastStartUp;
using autologon::LogonReason;
using autologon::StartUpRead;

namespace {

struct ReasonRow {
  LogonReason reason;
  std::string_view name;  // null for None, the status for Other
  Phrase words;
  Phrase advice;
};

// In the order of the enumeration; a reason without its row fails the build.
constexpr ReasonRow kReasons[] = {
    {LogonReason::None, {}, Phrase{u8"logged on", u8"已登录"}, {}},
    {LogonReason::WrongPassword, "wrong-password", Phrase{u8"wrong password", u8"密码错误"},
     Phrase{u8"run velmora-cli on NAME again with the account's current password.",
            u8"用该账户的当前密码重新运行 velmora-cli on 用户名。"}},
    {LogonReason::NoSuchUser, "no-such-user", Phrase{u8"no such user", u8"用户不存在"},
     Phrase{
         u8"check the account's name and domain (DOMAIN\\name, or .\\name for a local account), then run velmora-cli on NAME.",
         u8"检查账户名和域（域\\用户名，本地账户用 .\\用户名），再运行 velmora-cli on 用户名。"}},
    {LogonReason::PasswordExpired, "password-expired",
     Phrase{u8"the password has expired", u8"密码已过期"},
     Phrase{
         u8"set a new password for the account (net user NAME * for a local one), then run velmora-cli on NAME with it.",
         u8"为该账户设置新密码（本地账户可用 net user 用户名 *），再用新密码运行 velmora-cli on 用户名。"}},
    {LogonReason::AccountDisabled, "account-disabled",
     Phrase{u8"the account is disabled", u8"账户已停用"},
     Phrase{u8"enable the account (net user NAME /active:yes for a local one, or in Active Directory).",
            u8"启用该账户（本地账户可用 net user 用户名 /active:yes，域账户在 Active Directory 中启用）。"}},
    {LogonReason::AccountLocked, "account-locked",
     Phrase{u8"the account is locked out", u8"账户已锁定"},
     Phrase{
         u8"unlock it (Local Users and Groups, or Active Directory) or wait for the lockout to end; if a wrong stored password locked it, run velmora-cli on NAME with the right one first.",
         u8"解锁该账户（本地用户和组或 Active Directory）或等待锁定结束；若是存储的错误密码导致锁定，先用正确密码运行 velmora-cli on 用户名。"}},
    {LogonReason::Other,
     {},
     Phrase{u8"Windows refused the logon", u8"Windows 拒绝了登录"},
     Phrase{
         u8"look the status up in Microsoft's list of NTSTATUS values; event 4625 in the Security log (Event Viewer) tells more.",
         u8"在 Microsoft 的 NTSTATUS 值列表中查找该状态码；事件查看器“安全”日志中的事件 4625 有详细信息。"}},
};
static_assert(sizeof(kReasons) / sizeof(kReasons[0]) == autologon::kLogonReasonCount,
              "every reason needs its row");

static_assert(autologon::RowsFollow(kReasons, &ReasonRow::reason), "rows follow the enumeration");

const ReasonRow& RowOf(LogonReason reason) {
  const auto index = static_cast<std::size_t>(reason);
  return kReasons[index < autologon::kLogonReasonCount ? index : 0];
}

// Why the log gave no answer: its name in the JSON and one sentence ("%1":
// the error), one row per answer in the order of the enumeration.
struct UnreadRow {
  StartUpRead read;
  std::string_view name;
  Phrase sentence;
};
constexpr UnreadRow kUnread[] = {
    {StartUpRead::Read, "", {}},
    {StartUpRead::NoEvent, "no-event",
     Phrase{
         u8"the Security log holds no interactive logon by Winlogon since then. Logon auditing may be off: switch it on with auditpol /set /subcategory:{0CCE9215-69AE-11D9-BED3-505054503030} /success:enable /failure:enable (the \"Logon\" subcategory, in any language of Windows); the next start-up is then recorded.",
         u8"安全日志中没有此后由 Winlogon 进行的交互式登录记录。可能未开启登录审核：运行 auditpol /set /subcategory:{0CCE9215-69AE-11D9-BED3-505054503030} /success:enable /failure:enable（即“登录”子类别，适用于任何语言的 Windows）开启后，下次启动将被记录。"}},
    {StartUpRead::AccessDenied, "access-denied",
     Phrase{u8"reading the Security log needs administrator rights; run velmora-cli status as administrator.",
            u8"读取安全日志需要管理员权限，请以管理员身份运行 velmora-cli status。"}},
    {StartUpRead::NoEventLogApi, "no-event-log-api",
     Phrase{
         u8"this system has no working event log API (wevtapi.dll is missing or, as under Wine, a stub), so the Security log cannot be read.",
         u8"此系统没有可用的事件日志接口（wevtapi.dll 缺失，或如 Wine 中仅为空壳），无法读取安全日志。"}},
    {StartUpRead::Failed, "failed",
     Phrase{u8"the Security log could not be read (error %1).", u8"无法读取安全日志（错误 %1）。"}},
    {StartUpRead::TimeLimit, "time-limit",
     Phrase{u8"the Security log took longer than 5 seconds to search, so the search stopped; run velmora-cli status again, or look for events 4624 and 4625 in the Event Viewer.",
                u8"搜索安全日志超过 5 秒，已停止；请再次运行 velmora-cli status，或在事件查看器中查找事件 4624 和 4625。"}},
};
constexpr std::size_t kUnreadCount = sizeof kUnread / sizeof kUnread[0];
static_assert(autologon::RowsFollow(kUnread, &UnreadRow::read),
              "one row per answer, in the order of the enumeration");
static_assert(static_cast<std::size_t>(StartUpRead::TimeLimit) + 1 == kUnreadCount,
              "a row for the last answer too");

// Said wherever the log found no failure while failures are not audited.
constexpr Phrase kFailuresNotAudited = Phrase{
    u8" Failed logons are not audited, so a failed logon would have left no record: switch it on with auditpol /set /subcategory:{0CCE9215-69AE-11D9-BED3-505054503030} /failure:enable.",
    u8"未审核失败的登录，登录失败不会留下记录：运行 auditpol /set /subcategory:{0CCE9215-69AE-11D9-BED3-505054503030} /failure:enable 开启。"};

// A status without a name of ours, as "0xc000015b".
void AppendHex(std::uint32_t value, Text* out) {
  out->AppendAscii("0x");
  out->AppendHex(value, 8);
}

}  // namespace

void WriteLastStartUp(const LastStartUp& lastStartUp, JsonWriter* json) {
  if (lastStartUp.read != StartUpRead::Read) return json->Null();
  json->BeginObject();
  json->Time("bootTime", true, lastStartUp.bootTime);
  json->Bool("loggedOn", lastStartUp.loggedOn);
  json->String("userName", !lastStartUp.userName.empty(), lastStartUp.userName.view());
  json->String("domainName", !lastStartUp.domainName.empty(), lastStartUp.domainName.view());
  json->Key("reason");
  const ReasonRow& row = RowOf(lastStartUp.reason);
  if (lastStartUp.loggedOn) {
    json->Null();
  } else if (row.name.empty()) {
    Text status;
    AppendHex(lastStartUp.status, &status);
    json->String(status.view());
  } else {
    json->Name(row.name);
  }
  json->Answer("failureAuditing", lastStartUp.failureAuditing);
  json->EndObject();
}

void WriteLastStartUpUnread(const LastStartUp& lastStartUp, JsonWriter* json) {
  const auto index = static_cast<std::size_t>(lastStartUp.read);
  if (lastStartUp.read == StartUpRead::Read || index >= kUnreadCount) return json->Null();
  json->Name(kUnread[index].name);
}

namespace {

constexpr Phrase kStartUp = {u8"Last start-up: ", u8"上次启动："};
constexpr Phrase kStartUpAt = {u8"Last start-up (system started %1): ", u8"上次启动（系统启动于 %1）："};
constexpr Phrase kNotKnown = {u8"not known: ", u8"无法得知："};
constexpr Phrase kLoggedOnAs = {u8"logged on as %1.", u8"已以 %1 登录。"};
constexpr Phrase kDidNotLogOn = {u8"did not log on as %1: %2 (%3). What to do: %4",
                                 u8"未能以 %1 登录：%2（%3）。处理方法：%4"};

void AppendUnread(const LastStartUp& lastStartUp, Language language, Text* out) {
  out->Append(kNotKnown.In(language));
  Text error;
  error.AppendNumber(lastStartUp.error);
  const auto index = static_cast<std::size_t>(lastStartUp.read);
  if (index < kUnreadCount) out->AppendFilled(kUnread[index].sentence.In(language), {error.view()});
  if (lastStartUp.read == StartUpRead::NoEvent &&
      lastStartUp.failureAuditing == autologon::Known::No) {
    out->Append(kFailuresNotAudited.In(language));
  }
}

void AppendLogon(const LastStartUp& lastStartUp, Language language, Text* out) {
  const platform::Buffer<char16_t> account =
      autologon::PrintAccount(lastStartUp.userName.view(), lastStartUp.domainName.view());
  if (lastStartUp.loggedOn) {
    out->AppendFilled(kLoggedOnAs.In(language), {account.view()});
    // A logon typed after a failed automatic one reads the same.
    if (lastStartUp.failureAuditing == autologon::Known::No) {
      out->Append(kFailuresNotAudited.In(language));
    }
    return;
  }
  const ReasonRow& row = RowOf(lastStartUp.reason);
  Text words;
  words.Append(row.words.In(language));
  Text status;
  AppendHex(lastStartUp.status, &status);
  Text advice;
  advice.Append(row.advice.In(language));
  out->AppendFilled(kDidNotLogOn.In(language),
                    {account.view(), words.view(), status.view(), advice.view()});
}

}  // namespace

void WriteLastStartUpLine(const LastStartUp& lastStartUp, Language language, Text* out) {
  if (lastStartUp.bootTime != 0) {
    Text boot;
    AppendUtcTime(lastStartUp.bootTime, &boot);
    out->AppendFilled(kStartUpAt.In(language), {boot.view()});
  } else {
    out->Append(kStartUp.In(language));
  }
  if (lastStartUp.read != StartUpRead::Read) {
    AppendUnread(lastStartUp, language, out);
  } else {
    AppendLogon(lastStartUp, language, out);
  }
  out->Append(u'\n');
}

}  // namespace cli
