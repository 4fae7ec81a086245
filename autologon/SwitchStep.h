// The steps of a switch: each with its name on the record and what
// velmora-cli says failed, in English and Chinese, one row each. Each
// program takes from the rows, at compile time, only what it says (the
// window the names alone).
#pragma once

#include "autologon/Table.h"

#include <cstddef>
#include <string_view>

namespace autologon {

// None is no step; SwitchLock is the wait for another switch to end;
// DeleteClearText and DeleteClearText32 delete "DefaultPassword" under
// Winlogon and under WOW6432Node; DeleteValues32 the other auto-logon values
// there; SwitchOff writes "AutoAdminLogon" = "0" and SwitchOn, the last
// write, "1". The steps from ReadAccount on give a local account a password
// nobody knows (velmora-cli's --new-password), before the LSA store.
enum class SwitchStep : unsigned char {
  None,
  ComputerName,
  SwitchOff,
  DeleteClearText,
  DeleteClearText32,
  WriteDomain,
  WriteUserName,
  StoreSecret,
  WriteForce,
  DeleteLogonCount,
  WriteLogonCount,
  SwitchOn,
  DeleteForce,
  DeleteSecret,
  SwitchLock,
  DeleteValues32,
  ReadAccount,
  MakePassword,
  CreateAccount,
  SetPassword,
  JoinUsers,
  PasswordNeverExpires,
  CheckNewPassword,
};

struct StepRow {
  SwitchStep step;
  std::u16string_view name;  // on the record: stable in any language
  std::string_view english;  // what velmora-cli says failed, UTF-8
  std::string_view chinese;
};

// In the order of the enumeration (checked below).
inline constexpr StepRow kStepRows[] = {
    {SwitchStep::None, u"None", u8"", u8""},
    {SwitchStep::ComputerName, u"ComputerName", u8"reading this computer's name", u8"读取本机名称"},
    {SwitchStep::SwitchOff, u"SwitchOff", u8"writing AutoAdminLogon = 0",
     u8"写入 AutoAdminLogon = 0"},
    {SwitchStep::DeleteClearText, u"DeleteClearText", u8"deleting the clear-text DefaultPassword",
     u8"删除明文 DefaultPassword"},
    {SwitchStep::DeleteClearText32, u"DeleteClearText32",
     u8"deleting the clear-text DefaultPassword under WOW6432Node",
     u8"删除 WOW6432Node 下的明文 DefaultPassword"},
    {SwitchStep::WriteDomain, u"WriteDomain", u8"writing DefaultDomainName",
     u8"写入 DefaultDomainName"},
    {SwitchStep::WriteUserName, u"WriteUserName", u8"writing DefaultUserName",
     u8"写入 DefaultUserName"},
    {SwitchStep::StoreSecret, u"StoreSecret", u8"storing the password in LSA", u8"将密码存入 LSA"},
    {SwitchStep::WriteForce, u"WriteForce", u8"writing ForceAutoLogon = 1",
     u8"写入 ForceAutoLogon = 1"},
    {SwitchStep::DeleteLogonCount, u"DeleteLogonCount", u8"deleting AutoLogonCount",
     u8"删除 AutoLogonCount"},
    {SwitchStep::WriteLogonCount, u"WriteLogonCount", u8"writing AutoLogonCount",
     u8"写入 AutoLogonCount"},
    {SwitchStep::SwitchOn, u"SwitchOn", u8"writing AutoAdminLogon = 1", u8"写入 AutoAdminLogon = 1"},
    {SwitchStep::DeleteForce, u"DeleteForce", u8"deleting ForceAutoLogon", u8"删除 ForceAutoLogon"},
    {SwitchStep::DeleteSecret, u"DeleteSecret", u8"deleting the password from LSA",
     u8"从 LSA 删除密码"},
    {SwitchStep::SwitchLock, u"SwitchLock", u8"taking the switch lock", u8"获取切换锁"},
    {SwitchStep::DeleteValues32, u"DeleteValues32", u8"deleting auto-logon values under WOW6432Node",
     u8"删除 WOW6432Node 下的自动登录值"},
    {SwitchStep::ReadAccount, u"ReadAccount", u8"reading the local account", u8"读取本地账户"},
    {SwitchStep::MakePassword, u"MakePassword", u8"making a new password (BCryptGenRandom)",
     u8"生成新密码（BCryptGenRandom）"},
    {SwitchStep::CreateAccount, u"CreateAccount", u8"creating the local account (NetUserAdd)",
     u8"创建本地账户（NetUserAdd）"},
    {SwitchStep::SetPassword, u"SetPassword",
     u8"setting the account's new password (NetUserSetInfo)", u8"设置账户的新密码（NetUserSetInfo）"},
    {SwitchStep::JoinUsers, u"JoinUsers", u8"adding the account to the local Users group",
     u8"将账户加入本地 Users 组"},
    {SwitchStep::PasswordNeverExpires, u"PasswordNeverExpires",
     u8"making the account's password never expire", u8"将账户密码设为永不过期"},
    {SwitchStep::CheckNewPassword, u"CheckNewPassword",
     u8"checking the new password with Windows (LogonUserW)", u8"用 Windows（LogonUserW）检验新密码"},
};
constexpr std::size_t kSwitchStepCount = sizeof kStepRows / sizeof kStepRows[0];

static_assert(RowsFollow(kStepRows, &StepRow::step),
              "one row per step, in the order of the enumeration");
static_assert(static_cast<std::size_t>(SwitchStep::CheckNewPassword) + 1 == kSwitchStepCount,
              "a row for the last step too");

// The step's name on the record.
std::u16string_view StepName(SwitchStep step);

}  // namespace autologon
