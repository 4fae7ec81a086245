#include "StatusReport.h"

#include "StartUpReport.h"

#include <cstddef>

namespace cli {

using autologon::AutoLogonState;

std::string_view BlockerName(Blocker blocker) {
  switch (blocker) {
    case Blocker::LegalNotice: return "legal-notice";
    case Blocker::NoUserName: return "no-user-name";
    case Blocker::LogonCount: return "logon-count";
    case Blocker::ClearTextPassword: return "clear-text-password";
    case Blocker::Wow6432Node: return "wow6432node";
  }
  return {};
}

namespace {

bool HasUserName(const AutoLogonState& state) {
  return state.hasUserName && !state.userName.empty();
}

}  // namespace

std::size_t BlockersOf(const AutoLogonState& state, Blocker (&blockers)[kBlockerCount]) {
  std::size_t count = 0;
  if (state.legalNotice) blockers[count++] = Blocker::LegalNotice;
  if (state.autoAdminLogon && !HasUserName(state)) blockers[count++] = Blocker::NoUserName;
  if (state.hasAutoLogonCount) blockers[count++] = Blocker::LogonCount;
  if (state.clearTextPassword) blockers[count++] = Blocker::ClearTextPassword;
  if (state.wow6432Node) blockers[count++] = Blocker::Wow6432Node;
  return count;
}

bool WillLogOn(const AutoLogonState& state) {
  return state.autoAdminLogon && HasUserName(state) && !state.legalNotice;
}

int StatusExitCode(const AutoLogonState& state) {
  return state.autoAdminLogon ? kExitOk : kExitFailed;
}

void AppendJsonString(std::u16string_view text, Text* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->Append(u'"');
  for (char16_t c : text) {
    switch (c) {
      case u'"': out->AppendAscii("\\\""); break;
      case u'\\': out->AppendAscii("\\\\"); break;
      case u'\b': out->AppendAscii("\\b"); break;
      case u'\f': out->AppendAscii("\\f"); break;
      case u'\n': out->AppendAscii("\\n"); break;
      case u'\r': out->AppendAscii("\\r"); break;
      case u'\t': out->AppendAscii("\\t"); break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out->AppendAscii("\\u");
          for (int shift = 12; shift >= 0; shift -= 4) {
            out->Append(static_cast<char16_t>(kHex[(c >> shift) & 0xf]));
          }
        } else {
          out->Append(c);
        }
    }
  }
  out->Append(u'"');
}

namespace {

void JsonKey(std::string_view key, Text* out) {
  if (out->view().size() > 1) out->Append(u',');
  out->Append(u'"');
  out->AppendAscii(key);
  out->AppendAscii("\":");
}

void JsonBool(std::string_view key, bool value, Text* out) {
  JsonKey(key, out);
  out->AppendAscii(value ? "true" : "false");
}

void JsonString(std::string_view key, bool present, const platform::Buffer<char16_t>& value,
                Text* out) {
  JsonKey(key, out);
  if (present) {
    AppendJsonString(value.view(), out);
  } else {
    out->AppendAscii("null");
  }
}

}  // namespace

void WriteStatusJson(const AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp) {
  Text json;
  json.Append(u'{');
  JsonBool("autoAdminLogon", state.autoAdminLogon, &json);
  JsonString("userName", state.hasUserName, state.userName, &json);
  JsonString("domainName", state.hasDomainName, state.domainName, &json);
  JsonBool("forceAutoLogon", state.forceAutoLogon, &json);
  JsonKey("autoLogonCount", &json);
  if (state.hasAutoLogonCount) {
    json.AppendNumber(state.autoLogonCount);
  } else {
    json.AppendAscii("null");
  }
  JsonBool("clearTextPassword", state.clearTextPassword, &json);
  JsonBool("legalNotice", state.legalNotice, &json);
  JsonBool("wow6432Node", state.wow6432Node, &json);
  JsonBool("willLogOn", WillLogOn(state), &json);
  JsonKey("blockers", &json);
  json.Append(u'[');
  Blocker blockers[kBlockerCount];
  const std::size_t count = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) json.Append(u',');
    json.Append(u'"');
    json.AppendAscii(BlockerName(blockers[i]));
    json.Append(u'"');
  }
  json.Append(u']');
  if (lastStartUp != nullptr) {
    JsonKey("lastStartUp", &json);
    WriteLastStartUpJson(*lastStartUp, &json);
  }
  json.AppendAscii("}\n");
  out->Append(json.view());
}

namespace {

constexpr Phrase kOnWillLogOn = {u"Auto-logon is on: the next start-up logs on as ",
                                 u"自动登录：已开启，下次启动将以此账户登录："};
constexpr Phrase kOnButBlocked = {u"Auto-logon is on, but the next start-up will not log anyone on.",
                                  u"自动登录：已开启，但下次启动不会自动登录任何人。"};
constexpr Phrase kOff = {u"Auto-logon is off: the next start-up shows the logon screen.",
                         u"自动登录：已关闭，下次启动将显示登录界面。"};
constexpr Phrase kAccount = {u"Account: ", u"账户："};
constexpr Phrase kNoAccount = {u"(none set)", u"（未设置）"};
constexpr Phrase kForce = {u"Log on again after each log-off (ForceAutoLogon): ",
                           u"注销后重新自动登录（ForceAutoLogon）："};
constexpr Phrase kYes = {u"yes", u"是"};
constexpr Phrase kNo = {u"no", u"否"};
constexpr Phrase kCount = {u"Start-ups left before Windows switches it off (AutoLogonCount): ",
                           u"Windows 关闭自动登录前剩余的启动次数（AutoLogonCount）："};
constexpr Phrase kInTheWay = {u"What stands in the way:", u"妨碍因素："};
constexpr Phrase kNothingInTheWay = {u"Nothing stands in the way.", u"没有妨碍因素。"};

constexpr Phrase kBlockerHelp[kBlockerCount] = {
    {u"a logon notice (LegalNoticeCaption or LegalNoticeText under Winlogon or "
     u"Policies\\System) stops auto-logon at start-up. To clear it, empty both values, or "
     u"remove the notice from the policy \"Interactive logon: Message title/text for users "
     u"attempting to log on\".",
     u"登录声明（Winlogon 或 Policies\\System 下的 LegalNoticeCaption 或 LegalNoticeText）"
     u"会在启动时阻止自动登录。清除方法：清空这两个值，或在组策略“交互式登录: "
     u"试图登录的用户的消息标题/文本”中删除声明。"},
    {u"DefaultUserName is not set, so Winlogon has no one to log on. To clear it, run "
     u"velmora-cli on NAME.",
     u"未设置 DefaultUserName，Winlogon 不知道以谁登录。清除方法：运行 velmora-cli on 用户名。"},
    {u"AutoLogonCount is set: Windows lowers it at each start-up and switches auto-logon off "
     u"at 0. To clear it, run velmora-cli on NAME again (it deletes the count).",
     u"已设置 AutoLogonCount：Windows 每次启动将其减一，减到 0 时关闭自动登录。"
     u"清除方法：再次运行 velmora-cli on 用户名（会删除该计数）。"},
    {u"a clear-text DefaultPassword value under Winlogon is readable by every local user. To "
     u"clear it, run velmora-cli on NAME (the password goes to the LSA store and the value is "
     u"deleted) or velmora-cli off.",
     u"Winlogon 下有明文 DefaultPassword 值，所有本地用户都能读取。清除方法：运行 "
     u"velmora-cli on 用户名（密码改存 LSA 并删除该值）或 velmora-cli off。"},
    {u"auto-logon values sit in the 32-bit view (WOW6432Node), where Winlogon never looks. To "
     u"clear them, delete each with reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows "
     u"NT\\CurrentVersion\\Winlogon\" /v NAME /reg:32, then run velmora-cli on NAME.",
     u"有自动登录值位于 32 位视图（WOW6432Node）中，Winlogon 从不读取。清除方法：用 reg delete "
     u"\"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\" /v 值名 /reg:32 "
     u"逐个删除，再运行 velmora-cli on 用户名。"},
};

void AppendAccount(const AutoLogonState& state, Language language, Text* out) {
  if (!HasUserName(state)) {
    out->Append(kNoAccount.In(language));
    return;
  }
  // Winlogon pairs the domain with a plain name; a name@domain carries its own.
  const bool upn = state.userName.view().find(u'@') != std::u16string_view::npos;
  if (state.hasDomainName && !state.domainName.empty() && !upn) {
    out->Append(state.domainName.view());
    out->Append(u'\\');
  }
  out->Append(state.userName.view());
}

}  // namespace

void WriteStatusReport(const AutoLogonState& state, Language language, Text* out,
                       const autologon::LastStartUp* lastStartUp) {
  if (WillLogOn(state)) {
    out->Append(kOnWillLogOn.In(language));
    AppendAccount(state, language, out);
    out->Append(language == Language::Chinese ? u"。" : u".");
  } else {
    out->Append((state.autoAdminLogon ? kOnButBlocked : kOff).In(language));
  }
  out->Append(u'\n');
  out->Append(kAccount.In(language));
  AppendAccount(state, language, out);
  out->Append(u'\n');
  out->Append(kForce.In(language));
  out->Append((state.forceAutoLogon ? kYes : kNo).In(language));
  out->Append(u'\n');
  if (state.hasAutoLogonCount) {
    out->Append(kCount.In(language));
    out->AppendNumber(state.autoLogonCount);
    out->Append(u'\n');
  }
  if (lastStartUp != nullptr) WriteLastStartUpLine(*lastStartUp, language, out);
  Blocker blockers[kBlockerCount];
  const std::size_t count = BlockersOf(state, blockers);
  if (count == 0) {
    if (state.autoAdminLogon) {
      out->Append(kNothingInTheWay.In(language));
      out->Append(u'\n');
    }
    return;
  }
  out->Append(kInTheWay.In(language));
  out->Append(u'\n');
  for (std::size_t i = 0; i < count; ++i) {
    out->AppendAscii("  ");
    out->AppendAscii(BlockerName(blockers[i]));
    out->AppendAscii(": ");
    out->Append(kBlockerHelp[static_cast<std::size_t>(blockers[i])].In(language));
    out->Append(u'\n');
  }
}

}  // namespace cli
