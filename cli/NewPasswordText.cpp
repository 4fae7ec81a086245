// What velmora-cli says of a password nobody knows, each text once.
#include "NewPasswordText.h"

#include "autologon/Table.h"

namespace cli {

namespace {

// Why --new-password refuses an account ("%1": the name), one row per
// refusal in the order of the enumeration.
struct RefusalRow {
  autologon::NewPasswordRefusal refusal;
  Phrase text;
};
constexpr RefusalRow kRefusals[] = {
    {autologon::NewPasswordRefusal::None, {}},
    {autologon::NewPasswordRefusal::DomainAccount,
     {u8"--new-password is for a local account of this computer: %1 names an account of a domain, whose password only the domain sets. Nothing was changed.",
      u8"--new-password 仅用于本计算机的本地账户：%1 是域账户，其密码只能由域设置。未做更改。"}},
    {autologon::NewPasswordRefusal::MicrosoftAccount,
     {u8"--new-password is for a local account of this computer: %1 is a Microsoft account or a domain account (name@domain, MicrosoftAccount\\name), whose password this computer does not hold. Nothing was changed.",
      u8"--new-password 仅用于本计算机的本地账户：%1 是 Microsoft 账户或域账户（用户名@域、MicrosoftAccount\\用户名），本计算机不保存其密码。未做更改。"}},
    {autologon::NewPasswordRefusal::EntraAccount,
     {u8"--new-password is for a local account of this computer: %1 is a Microsoft Entra ID account (AzureAD\\name), whose password Entra holds. Nothing was changed.",
      u8"--new-password 仅用于本计算机的本地账户：%1 是 Microsoft Entra ID 账户（AzureAD\\用户名），其密码由 Entra 保存。未做更改。"}},
    {autologon::NewPasswordRefusal::NoLocalAccount,
     {u8"this computer has no local account %1; --create makes one. Nothing was changed.",
      u8"本计算机没有本地账户 %1；--create 可创建该账户。未做更改。"}},
};
constexpr std::size_t kRefusalCount = sizeof kRefusals / sizeof kRefusals[0];
static_assert(autologon::RowsFollow(kRefusals, &RefusalRow::refusal),
              "one row per refusal, in the order of the enumeration");
static_assert(static_cast<std::size_t>(autologon::NewPasswordRefusal::NoLocalAccount) + 1 ==
                  kRefusalCount,
              "a row for the last refusal too");

constexpr Phrase kPipedAsWell = {
    u8"--new-password makes the password itself, but standard input holds one as well: pipe nothing (or run it from a console). Nothing was changed.",
    u8"--new-password 会自行生成密码，但标准输入也传入了密码：请不要传入任何内容（或在控制台中运行）。未做更改。"};
constexpr Phrase kPasswordChanged = {
    u8"the account's password was changed (to a new one nobody knows) before this step failed, and automatic logon is off; run the same command again to finish the switch.",
    u8"此步骤失败之前，该账户的密码已更改（改为无人知晓的新密码），自动登录已关闭；再次运行同一命令即可完成切换。"};
constexpr Phrase kCreated = {
    u8"made the local account %1: a standard user (a member of Users) whose password never expires.",
    u8"已创建本地账户 %1：标准用户（Users 组成员），密码永不过期。"};
constexpr Phrase kDataLoss = {
    u8"the password of an account with a profile on this computer was reset, so what Windows protected with the old one is now unreadable: EFS-encrypted files, saved credentials (Credential Manager), the DPAPI secrets of its programs.",
    u8"已重置在本计算机上有配置文件的账户的密码，Windows 用旧密码保护的内容现已无法读取：EFS 加密的文件、保存的凭据（凭据管理器）、其程序的 DPAPI 机密。"};

}  // namespace

int WriteNewPasswordRefusal(autologon::NewPasswordRefusal refusal, std::u16string_view name,
                            Language language, Text* out) {
  const auto index = static_cast<std::size_t>(refusal);
  if (index < kRefusalCount) out->AppendFilled(kRefusals[index].text.In(language), {name});
  return refusal == autologon::NewPasswordRefusal::NoLocalAccount ? kExitRefused : kExitUsage;
}

void WritePipedAsWell(Language language, Text* out) { out->Append(kPipedAsWell.In(language)); }

void WriteAccountMade(std::u16string_view name, Language language, Text* out) {
  out->AppendFilled(kCreated.In(language), {name});
}

void WriteDataLoss(Language language, Text* out) { out->Append(kDataLoss.In(language)); }

void WritePasswordChanged(Language language, Text* out) {
  out->Append(kPasswordChanged.In(language));
}

}  // namespace cli
