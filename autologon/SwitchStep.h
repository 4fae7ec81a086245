// The steps of a switch: each with its name on the record and what
// velmora-cli says failed, in English and Chinese, written once in the list
// below, from which the enumeration and each program's table are made (the
// window takes only the names).
#pragma once

#include <cstddef>
#include <string_view>

namespace autologon {

// X(step, name on the record: stable in any language, English, Chinese).
// None is no step; SwitchLock is the wait for another switch to end;
// DeleteClearText and DeleteClearText32 delete "DefaultPassword" under
// Winlogon and under WOW6432Node; DeleteValues32 the other auto-logon values
// there; SwitchOff writes "AutoAdminLogon" = "0" and SwitchOn, the last
// write, "1". The steps from ReadAccount on give a local account a password
// nobody knows (velmora-cli's --new-password), before the LSA store.
#define VELMORA_SWITCH_STEPS(X) \
  X(None, u"None", u8"", u8"") \
  X(ComputerName, u"ComputerName", u8"reading this computer's name", u8"读取本机名称") \
  X(SwitchOff, u"SwitchOff", u8"writing AutoAdminLogon = 0", u8"写入 AutoAdminLogon = 0") \
  X(DeleteClearText, u"DeleteClearText", u8"deleting the clear-text DefaultPassword", u8"删除明文 DefaultPassword") \
  X(DeleteClearText32, u"DeleteClearText32", u8"deleting the clear-text DefaultPassword under WOW6432Node", u8"删除 WOW6432Node 下的明文 DefaultPassword") \
  X(WriteDomain, u"WriteDomain", u8"writing DefaultDomainName", u8"写入 DefaultDomainName") \
  X(WriteUserName, u"WriteUserName", u8"writing DefaultUserName", u8"写入 DefaultUserName") \
  X(StoreSecret, u"StoreSecret", u8"storing the password in LSA", u8"将密码存入 LSA") \
  X(WriteForce, u"WriteForce", u8"writing ForceAutoLogon = 1", u8"写入 ForceAutoLogon = 1") \
  X(DeleteLogonCount, u"DeleteLogonCount", u8"deleting AutoLogonCount", u8"删除 AutoLogonCount") \
  X(WriteLogonCount, u"WriteLogonCount", u8"writing AutoLogonCount", u8"写入 AutoLogonCount") \
  X(SwitchOn, u"SwitchOn", u8"writing AutoAdminLogon = 1", u8"写入 AutoAdminLogon = 1") \
  X(DeleteForce, u"DeleteForce", u8"deleting ForceAutoLogon", u8"删除 ForceAutoLogon") \
  X(DeleteSecret, u"DeleteSecret", u8"deleting the password from LSA", u8"从 LSA 删除密码") \
  X(SwitchLock, u"SwitchLock", u8"taking the switch lock", u8"获取切换锁") \
  X(DeleteValues32, u"DeleteValues32", u8"deleting auto-logon values under WOW6432Node", u8"删除 WOW6432Node 下的自动登录值") \
  X(ReadAccount, u"ReadAccount", u8"reading the local account", u8"读取本地账户") \
  X(MakePassword, u"MakePassword", u8"making a new password (BCryptGenRandom)", u8"生成新密码（BCryptGenRandom）") \
  X(CreateAccount, u"CreateAccount", u8"creating the local account (NetUserAdd)", u8"创建本地账户（NetUserAdd）") \
  X(SetPassword, u"SetPassword", u8"setting the account's new password (NetUserSetInfo)", u8"设置账户的新密码（NetUserSetInfo）") \
  X(JoinUsers, u"JoinUsers", u8"adding the account to the local Users group", u8"将账户加入本地 Users 组") \
  X(PasswordNeverExpires, u"PasswordNeverExpires", u8"making the account's password never expire", u8"将账户密码设为永不过期") \
  X(CheckNewPassword, u"CheckNewPassword", u8"checking the new password with Windows (LogonUserW)", u8"用 Windows（LogonUserW）检验新密码")

enum class SwitchStep : unsigned char {
#define VELMORA_STEP_ENUMERATOR(step, name, english, chinese) step,
  VELMORA_SWITCH_STEPS(VELMORA_STEP_ENUMERATOR)
#undef VELMORA_STEP_ENUMERATOR
};

// The step's name on the record.
std::u16string_view StepName(SwitchStep step);

}  // namespace autologon
