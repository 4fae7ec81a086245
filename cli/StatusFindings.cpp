// Blockers and warnings, one row each, and which apply to a machine.
#include "StatusFindings.h"

#include "autologon/LogonCheck.h"
#include "autologon/Table.h"
#include "platform/UtcTime.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;

constexpr BlockerRow kBlockers[kBlockerCount] = {
    {Blocker::LegalNotice, "legal-notice", true,
     Phrase{
        u8"a logon notice (LegalNoticeCaption or LegalNoticeText under Winlogon or Policies\\System) stops auto-logon at start-up. To clear it, empty both values, or remove the notice from the policy \"Interactive logon: Message title/text for users attempting to log on\".",
        u8"登录声明（Winlogon 或 Policies\\System 下的 LegalNoticeCaption 或 LegalNoticeText）会在启动时阻止自动登录。清除方法：清空这两个值，或在组策略“交互式登录: 试图登录的用户的消息标题/文本”中删除声明。"}},
    {Blocker::EasPolicy, "eas-policy", true,
     Phrase{
        u8"Exchange ActiveSync password rules are set (values under HKLM\\SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies), and Windows does not log on by itself while they stand. To clear it, remove the mail account or device management that sets them, then delete the values: reg delete \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies\" /va /f.",
        u8"已设置 Exchange ActiveSync 密码规则（HKLM\\SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies 下的值），存在时 Windows 不会自动登录。清除方法：删除设置这些规则的邮件账户或设备管理，再删除这些值：reg delete \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies\" /va /f。"}},
    {Blocker::PasswordSignInDisabled, "password-sign-in-disabled", true,
     Phrase{
        u8"sign-in with a password is switched off: the password credential provider {60b78e88-ead8-445c-9cfd-0b87f74ea6cd} is listed in the policy \"Exclude credential providers\" (ExcludedCredentialProviders under Policies\\System) or has Disabled = 1 under Authentication\\Credential Providers. To clear it, take it out of that policy (Computer Configuration > Administrative Templates > System > Logon) and delete its Disabled value.",
        u8"密码登录已被关闭：密码凭据提供程序 {60b78e88-ead8-445c-9cfd-0b87f74ea6cd} 列在组策略“排除凭据提供程序”（Policies\\System 下的 ExcludedCredentialProviders）中，或在 Authentication\\Credential Providers 下设有 Disabled = 1。清除方法：将其从该策略中移除（计算机配置 > 管理模板 > 系统 > 登录），并删除其 Disabled 值。"}},
    {Blocker::NoUserName, "no-user-name", true,
     Phrase{u8"DefaultUserName is not set, so Winlogon has no one to log on. To clear it, run velmora-cli on NAME.",
           u8"未设置 DefaultUserName，Winlogon 不知道以谁登录。清除方法：运行 velmora-cli on 用户名。"}},
    {Blocker::NoPassword, "no-password", true,
     Phrase{
        u8"no password is stored (no LSA secret DefaultPassword and no DefaultPassword value), so Windows switches auto-logon off at start-up. To clear it, run velmora-cli on NAME.",
        u8"未存储密码（既无 LSA 机密 DefaultPassword，也无 DefaultPassword 值），Windows 会在启动时关闭自动登录。清除方法：运行 velmora-cli on 用户名。"}},
    {Blocker::RestartSignOnToken, "restart-sign-on-token", true,
     Phrase{
        u8"the LSA secret DefaultPassword holds restart sign-on's token, not a password: after an update, \"Sign-in and lock last interactive user automatically after a restart\" signed the last user on and left its token where the password was, and auto-logon cannot log on with it. To clear it, run velmora-cli on NAME again with the password. To keep auto-logon across updates, disable that policy (Computer Configuration > Administrative Templates > Windows Components > Windows Logon Options), which sets DisableAutomaticRestartSignOn = 1 under HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System.",
        u8"LSA 机密 DefaultPassword 中存放的是重启登录的令牌，而不是密码：更新后，“重启后自动登录并锁定最后一位交互用户”让最后的用户登录，并把令牌留在了密码的位置，自动登录无法用它登录。清除方法：用密码再次运行 velmora-cli on 用户名。若要在更新后保持自动登录，请禁用该策略（计算机配置 > 管理模板 > Windows 组件 > Windows 登录选项），即在 HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System 下设置 DisableAutomaticRestartSignOn = 1。"}},
    {Blocker::PasswordRejected, "password-rejected", true,
     Phrase{
        u8"Windows refused the stored password (error 1326): it was changed after it was stored. To clear it, run velmora-cli on NAME with the current password.",
        u8"Windows 拒绝了存储的密码（错误 1326）：存储后密码已被更改。清除方法：用当前密码运行 velmora-cli on 用户名。"}},
    {Blocker::AccountDisabled, "account-disabled", true,
     Phrase{
        u8"the account is disabled (its record says so, or the logon answered error 1331). To clear it, enable it: lusrmgr.msc (the account's Properties, clear \"Account is disabled\"), net user NAME /active:yes, or in Active Directory; or switch auto-logon on for another account.",
        u8"该账户已停用（账户记录如此，或登录答复错误 1331）。清除方法：启用该账户：lusrmgr.msc（账户属性中取消勾选“账户已禁用”）、net user 用户名 /active:yes，或在 Active Directory 中启用；或为其他账户开启自动登录。"}},
    {Blocker::AccountLocked, "account-locked", true,
     Phrase{
        u8"the account is locked out (its record says so, or the logon answered error 1909), often by logons with an old password. To clear it, unlock it: lusrmgr.msc (the account's Properties, clear \"Account is locked out\"), or wait until the lockout duration of the account lockout policy has passed (Active Directory: Unlock Account); then run velmora-cli on NAME with the current password.",
        u8"该账户已被锁定（账户记录如此，或登录答复错误 1909），常因使用旧密码登录所致。清除方法：解锁该账户：lusrmgr.msc（账户属性中取消勾选“账户已锁定”），或等待账户锁定策略的锁定时间过去（Active Directory：解锁账户）；再用当前密码运行 velmora-cli on 用户名。"}},
    {Blocker::PasswordExpired, "password-expired", true,
     Phrase{
        u8"the password has expired or must be changed at the next logon (its record says so, or the logon answered error 1330 or 1907). To clear it, set a new password for the account (lusrmgr.msc, or net user NAME *) and clear \"User must change password at next logon\", then run velmora-cli on NAME with it.",
        u8"密码已过期或须在下次登录时更改（账户记录如此，或登录答复错误 1330 或 1907）。清除方法：为该账户设置新密码（lusrmgr.msc 或 net user 用户名 *）并取消勾选“用户下次登录时须更改密码”，再用新密码运行 velmora-cli on 用户名。"}},
    {Blocker::AccountExpired, "account-expired", true,
     Phrase{
        u8"the account has expired (its record says so, or the logon answered error 1793). To clear it, extend it (net user NAME /expires:never, lusrmgr.msc, or in Active Directory).",
        u8"该账户已过期（账户记录如此，或登录答复错误 1793）。清除方法：延长其期限（net user 用户名 /expires:never、lusrmgr.msc，或在 Active Directory 中）。"}},
    {Blocker::LogonDenied, "logon-denied", true,
     Phrase{
        u8"\"Deny log on locally\" (SeDenyInteractiveLogonRight) names the account or one of its groups, so Windows refuses its logon at the console. To clear it, take the account and its groups out of that user right: secpol.msc > Local Policies > User Rights Assignment > \"Deny log on locally\" (or the Group Policy that sets it).",
        u8"“拒绝本地登录”（SeDenyInteractiveLogonRight）包含该账户或其所属的组，Windows 会拒绝其在控制台登录。清除方法：将该账户及其所属的组从该用户权限中移除：secpol.msc > 本地策略 > 用户权限分配 > “拒绝本地登录”（或设置它的组策略）。"}},
    {Blocker::LogonNotGranted, "logon-not-granted", true,
     Phrase{
        u8"the account may not log on at this computer (error 1385: \"Allow log on locally\" is not granted to it, or \"Deny log on locally\" names it). To clear it, change the user rights in Local Security Policy (Local Policies > User Rights Assignment).",
        u8"该账户不得在此计算机上登录（错误 1385：未授予“允许本地登录”，或“拒绝本地登录”包含该账户）。清除方法：在本地安全策略（本地策略 > 用户权限分配）中更改用户权限。"}},
    {Blocker::ClearTextPassword, "clear-text-password", false,
     Phrase{
        u8"a clear-text DefaultPassword value under Winlogon is readable by every local user. To clear it, run velmora-cli on NAME (the password goes to the LSA store and the value is deleted) or velmora-cli off.",
        u8"Winlogon 下有明文 DefaultPassword 值，所有本地用户都能读取。清除方法：运行 velmora-cli on 用户名（密码改存 LSA 并删除该值）或 velmora-cli off。"}},
    {Blocker::Wow6432Node, "wow6432node", false,
     Phrase{
        u8"auto-logon values sit in the 32-bit view (WOW6432Node), where Winlogon never looks. To clear them, delete each with reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\" /v NAME /reg:32, then run velmora-cli on NAME.",
        u8"有自动登录值位于 32 位视图（WOW6432Node）中，Winlogon 从不读取。清除方法：用 reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\" /v 值名 /reg:32 逐个删除，再运行 velmora-cli on 用户名。"}},
};
constexpr WarningRow kWarnings[kWarningCount] = {
    {Warning::PasswordlessSignIn, "passwordless-sign-in",
     {
        u8"Windows Hello sign-in is required for Microsoft accounts (DevicePasswordLessBuildVersion = 2 under PasswordLess\\Device), which can stop auto-logon of a Microsoft account. To clear it, switch off \"For improved security, only allow Windows Hello sign-in for Microsoft accounts\" in Settings > Accounts > Sign-in options, or set the value to 0.",
        u8"Microsoft 账户须用 Windows Hello 登录（PasswordLess\\Device 下 DevicePasswordLessBuildVersion = 2），可能阻止 Microsoft 账户自动登录。清除方法：在“设置 > 账户 > 登录选项”中关闭“仅允许 Microsoft 账户使用 Windows Hello 登录”，或将该值设为 0。"}},
    {Warning::PasswordExpiresSoon, "password-expires-soon",
     Phrase{
        u8"the account's password expires soon (see above), and auto-logon stops when it does. To clear it, change the password and run velmora-cli on NAME with the new one, or let it never expire (lusrmgr.msc: \"Password never expires\").",
        u8"该账户的密码即将过期（见上），过期后自动登录将停止。清除方法：更改密码并用新密码运行 velmora-cli on 用户名，或在 lusrmgr.msc 中设为“密码永不过期”。"}},
    {Warning::LogonCount, "logon-count",
     Phrase{
        u8"AutoLogonCount is set (the start-ups left are above): Windows lowers it at each start-up and switches auto-logon off at 0. To clear it when nobody asked for it, run velmora-cli on NAME again without --count (it deletes the count).",
        u8"已设置 AutoLogonCount（剩余启动次数见上）：Windows 每次启动将其减一，减到 0 时关闭自动登录。若并非有意设置，清除方法：不带 --count 再次运行 velmora-cli on 用户名（会删除该计数）。"}},
    {Warning::LapsManaged, "laps-managed",
     Phrase{
        u8"LAPS (Windows LAPS or legacy LAPS) manages this account's password: the stored password stops working at the next rotation, or after the account is used when LAPS resets it after each use (post-authentication actions). To clear it, switch auto-logon on for an account LAPS does not manage, or take this one out of the LAPS policy (AdministratorAccountName, AdminAccountName or automatic account management).",
        u8"此账户的密码由 LAPS（Windows LAPS 或旧版 LAPS）管理：存储的密码在下次轮换后失效；若 LAPS 设置了使用后重置（身份验证后操作），则在该账户被使用后失效。清除方法：为不受 LAPS 管理的账户开启自动登录，或将此账户移出 LAPS 策略（AdministratorAccountName、AdminAccountName 或自动账户管理）。"}},
    {Warning::AssignedAccess, "assigned-access",
     Phrase{
        u8"Assigned Access (Windows' kiosk mode) is configured (under HKLM\\SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration or AssignedAccessCsp): it signs its own account on through the same Winlogon values and may set them again, over a switch of velmora-cli. To clear it, remove the kiosk configuration (Settings > Accounts > Other users > Kiosk, Clear-AssignedAccess, or the device management that sets it), or leave auto-logon to the kiosk.",
        u8"已配置分配的访问权限（Windows 展台模式，位于 HKLM\\SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration 或 AssignedAccessCsp 下）：它通过同样的 Winlogon 值让自己的账户登录，并可能再次设置这些值，覆盖 velmora-cli 的更改。清除方法：删除展台配置（设置 > 账户 > 其他用户 > 展台、Clear-AssignedAccess，或设置它的设备管理），或将自动登录交给展台。"}},
    {Warning::PreferredTenantDomain, "preferred-tenant-domain",
     Phrase{
        u8"the Entra policy PreferredAadTenantDomainName is set (under HKLM\\SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication), and Microsoft's kiosk guidance says that it prevents automatic sign-in from working. To clear it, remove the policy Authentication/PreferredAadTenantDomainName from the device's management.",
        u8"已设置 Entra 策略 PreferredAadTenantDomainName（位于 HKLM\\SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication 下），Microsoft 的展台指南指出它会使自动登录无法工作。清除方法：从设备管理中删除策略 Authentication/PreferredAadTenantDomainName。"}},
    {Warning::ChangedSinceLastSwitch, "changed-since-last-switch",
     Phrase{
        u8"the last switch on the record (see above) turned auto-logon on, and the machine no longer holds it (auto-logon off, another account, no password, or restart sign-on's token): something else changed Winlogon's values since, such as restart sign-on, a policy like \"MSS: (AutoAdminLogon)\", or another tool. Winlogon's key last changed at the time shown above. To clear it, find what changed it, then run velmora-cli on NAME again.",
        u8"记录中的上一次切换（见上）开启了自动登录，而此计算机已不再保持该状态（自动登录已关闭、账户不同、未存储密码，或存放的是重启登录的令牌）：此后有其他程序更改了 Winlogon 的值，例如重启登录、“MSS: (AutoAdminLogon)”之类的策略或其他工具。Winlogon 键的上次更改时间见上。清除方法：找出更改它的程序，再运行 velmora-cli on 用户名。"}},
};

namespace {

static_assert(autologon::RowsFollow(kBlockers, &BlockerRow::item),
              "one row per blocker, in the order of the enumeration");
static_assert(autologon::RowsFollow(kWarnings, &WarningRow::item),
              "one row per warning, in the order of the enumeration");

}  // namespace

const BlockerRow& RowOf(Blocker blocker) { return kBlockers[static_cast<std::size_t>(blocker)]; }
const WarningRow& RowOf(Warning warning) { return kWarnings[static_cast<std::size_t>(warning)]; }

namespace {

using autologon::WinlogonValue;

bool HasUserName(const AutoLogonState& state) {
  return !state.Text(WinlogonValue::DefaultUserName).empty();
}

// The blocker a refused logon of status --verify stands for.
bool BlockerOfAnswer(std::uint32_t answer, Blocker* blocker) {
  using autologon::LogonRefusal;
  switch (autologon::RefusalOf(answer)) {
    case LogonRefusal::None: return false;
    case LogonRefusal::WrongPassword: *blocker = Blocker::PasswordRejected; return true;
    case LogonRefusal::Disabled: *blocker = Blocker::AccountDisabled; return true;
    case LogonRefusal::Locked: *blocker = Blocker::AccountLocked; return true;
    case LogonRefusal::PasswordExpired: *blocker = Blocker::PasswordExpired; return true;
    case LogonRefusal::AccountExpired: *blocker = Blocker::AccountExpired; return true;
    case LogonRefusal::NotGranted: *blocker = Blocker::LogonNotGranted; return true;
  }
  return false;
}

}  // namespace

std::size_t BlockersOf(const AutoLogonState& state, Blocker (&blockers)[kBlockerCount]) {
  std::size_t count = 0;
  if (state.legalNotice) blockers[count++] = Blocker::LegalNotice;
  if (state.easPolicy) blockers[count++] = Blocker::EasPolicy;
  if (state.passwordSignInDisabled) blockers[count++] = Blocker::PasswordSignInDisabled;
  if (state.On(WinlogonValue::AutoAdminLogon) && !HasUserName(state)) blockers[count++] = Blocker::NoUserName;
  // Winlogon falls back to a clear-text value when there is no secret.
  if (state.On(WinlogonValue::AutoAdminLogon) && state.passwordStored == Known::No &&
      !state.Has(WinlogonValue::DefaultPassword) && !state.restartSignOnToken) {
    blockers[count++] = Blocker::NoPassword;
  }
  // The secret wins over a clear-text value, so the token stops the logon.
  if (state.restartSignOnToken) blockers[count++] = Blocker::RestartSignOnToken;
  Blocker refused = Blocker::PasswordRejected;
  const bool wasRefused = state.logonAttempted && state.verified == Known::No &&
                          BlockerOfAnswer(state.logonAnswer, &refused);
  if (wasRefused && refused == Blocker::PasswordRejected) blockers[count++] = refused;
  // The account's record and the logon's answer name the same blockers:
  // each once, whichever said it.
  const autologon::AccountFacts& account = state.account;
  const struct {
    Blocker blocker;
    Known recorded;
  } fromAccount[] = {
      {Blocker::AccountDisabled, account.disabled},
      {Blocker::AccountLocked, account.locked},
      {Blocker::PasswordExpired, account.passwordExpired},
      {Blocker::AccountExpired, account.expired},
      {Blocker::LogonDenied, account.denyLogOnLocally},
  };
  for (const auto& item : fromAccount) {
    if (item.recorded == Known::Yes || (wasRefused && refused == item.blocker)) {
      blockers[count++] = item.blocker;
    }
  }
  if (wasRefused && refused == Blocker::LogonNotGranted) blockers[count++] = refused;
  if (state.Has(WinlogonValue::DefaultPassword)) blockers[count++] = Blocker::ClearTextPassword;
  if (state.wow6432Node) blockers[count++] = Blocker::Wow6432Node;
  return count;
}

std::size_t WarningsOf(const AutoLogonState& state, Warning (&warnings)[kWarningCount]) {
  std::size_t count = 0;
  if (state.passwordlessSignIn) warnings[count++] = Warning::PasswordlessSignIn;
  if (state.hasPasswordExpiresInDays && state.passwordExpiresInDays <= kExpiryWarningDays) {
    warnings[count++] = Warning::PasswordExpiresSoon;
  }
  if (state.Has(WinlogonValue::AutoLogonCount)) warnings[count++] = Warning::LogonCount;
  if (state.lapsManaged) warnings[count++] = Warning::LapsManaged;
  if (state.assignedAccess) warnings[count++] = Warning::AssignedAccess;
  if (state.preferredTenantDomain) warnings[count++] = Warning::PreferredTenantDomain;
  if (autologon::ChangedSinceLastSwitch(state.lastSwitch, state)) {
    warnings[count++] = Warning::ChangedSinceLastSwitch;
  }
  return count;
}

bool WillLogOn(const AutoLogonState& state) {
  if (!state.On(WinlogonValue::AutoAdminLogon) || !HasUserName(state)) return false;
  Blocker blockers[kBlockerCount];
  const std::size_t count = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < count; ++i) {
    if (StopsLogOn(blockers[i])) return false;
  }
  return true;
}

int StatusExitCode(const AutoLogonState& state) {
  return state.On(WinlogonValue::AutoAdminLogon) ? kExitOk : kExitFailed;
}

void AppendUtcTime(std::uint64_t fileTime, Text* out) {
  char16_t time[platform::kUtcTimeSize];
  out->Append(std::u16string_view(time, platform::FormatUtcTime(fileTime, false, time)));
}

void AppendSigned(std::int32_t number, Text* out) {
  if (number < 0) {
    out->Append(u'-');
    out->AppendNumber(0u - static_cast<std::uint32_t>(number));
  } else {
    out->AppendNumber(static_cast<std::uint32_t>(number));
  }
}

}  // namespace cli
