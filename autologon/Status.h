// How a switch ended, and what each ending says and means: one row per
// status, its texts side by side, each written once and whole, and the exit
// code a script reads from velmora-cli. Each program takes from the rows, at
// compile time, only the column it shows (the window its Chinese alone).
#pragma once

#include "autologon/Table.h"

#include <cstddef>
#include <string_view>

namespace autologon {

enum class AutoLogonStatus {
  EmptyUserName,       // nothing was done
  SwitchedOn,          // every write of switching on succeeded
  SwitchedOff,         // every write of switching off succeeded
  NeedsAdministrator,  // a write was refused for lack of rights
  SwitchOnFailed,      // the switch stopped at a failed step (the manual says what it leaves)
  SwitchOffFailed,
  UnsavableCharacter,  // the user name holds a character the ANSI code page lacks
  WrongPassword,       // Windows refused the name or password; nothing written
  SwitchedOnButNotice, // switched on, but a logon notice will stop it at start-up
  SwitchedOnButPolicy, // switched on, but a system policy will stop it at start-up
  AlreadyOn,           // the auto-logon asked for was already set; nothing written
  AlreadyOff,          // off with nothing stored; nothing written
  ReplaceRefused,      // on for another account, and replacing it was refused
};

// velmora-cli's exit codes: what a script reads from the process.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  // also: status found auto-logon off
  kExitUsage = 2,
  kExitNeedsAdministrator = 3,
  kExitRefused = 4,  // Windows refused the name or password
  kExitUnsavable = 5,
  kExitReplaceRefused = 6,  // on for another account, and --no-replace
};

struct StatusRow {
  AutoLogonStatus status;
  ExitCode exitCode;
  // Views made at compile time: no call counts their characters, and each
  // ends in a NUL (the window hands its data() to SetWindowTextW).
  std::u16string_view chinese;  // the window's status line, and velmora-cli's in Chinese
  std::string_view english;     // velmora-cli's in English, UTF-8
};

// In the order of the enumeration (checked below).
inline constexpr StatusRow kStatusRows[] = {
    {AutoLogonStatus::EmptyUserName, kExitUsage, u"提示：系统用户不能为空！",
     u8"Note: the system user cannot be empty!"},
    {AutoLogonStatus::SwitchedOn, kExitOk, u"提示：系统设置为自动登录执行成功！",
     u8"Note: setting the system to log on automatically succeeded!"},
    {AutoLogonStatus::SwitchedOff, kExitOk, u"提示：系统取消自动登录执行成功！",
     u8"Note: cancelling the system's automatic logon succeeded!"},
    {AutoLogonStatus::NeedsAdministrator, kExitNeedsAdministrator,
     u"提示：需要管理员权限，请以管理员身份运行！",
     u8"Note: administrator rights are needed, please run as administrator!"},
    {AutoLogonStatus::SwitchOnFailed, kExitFailed, u"提示：系统设置为自动登录执行失败！",
     u8"Note: setting the system to log on automatically failed!"},
    {AutoLogonStatus::SwitchOffFailed, kExitFailed, u"提示：系统取消自动登录执行失败！",
     u8"Note: cancelling the system's automatic logon failed!"},
    {AutoLogonStatus::UnsavableCharacter, kExitUnsavable, u"提示：用户名含有无法保存的字符！",
     u8"Note: the user name holds a character that cannot be saved!"},
    {AutoLogonStatus::WrongPassword, kExitRefused, u"提示：用户名或密码不正确，未做更改！",
     u8"Note: the user name or password is incorrect, nothing was changed!"},
    {AutoLogonStatus::SwitchedOnButNotice, kExitOk, u"提示：已设置，但登录声明会阻止自动登录！",
     u8"Note: set, but the logon notice will stop automatic logon!"},
    {AutoLogonStatus::SwitchedOnButPolicy, kExitOk, u"提示：已设置，但系统策略会阻止自动登录！",
     u8"Note: set, but a system policy will stop automatic logon!"},
    {AutoLogonStatus::AlreadyOn, kExitOk, u"提示：自动登录已按要求设置，未做更改！",
     u8"Note: automatic logon is already set as asked, nothing was changed!"},
    {AutoLogonStatus::AlreadyOff, kExitOk, u"提示：自动登录已关闭，未做更改！",
     u8"Note: automatic logon is already off, nothing was changed!"},
    {AutoLogonStatus::ReplaceRefused, kExitReplaceRefused,
     u"提示：自动登录已为其他账户开启，未做更改！",
     u8"Note: automatic logon is on for another account, nothing was changed!"},
};
constexpr std::size_t kAutoLogonStatusCount = sizeof kStatusRows / sizeof kStatusRows[0];

static_assert(RowsFollow(kStatusRows, &StatusRow::status),
              "one row per status, in the order of the enumeration");
static_assert(static_cast<std::size_t>(AutoLogonStatus::ReplaceRefused) + 1 ==
                  kAutoLogonStatusCount,
              "a row for the last status too");

// One column of the rows as an array of its own, made at compile time, so
// that a program carries only the texts it shows.
template <typename Field>
struct StatusColumn {
  Field values[kAutoLogonStatusCount];
  constexpr Field operator[](AutoLogonStatus status) const {
    return values[static_cast<std::size_t>(status)];
  }
};
template <typename Field, typename Pick>
constexpr StatusColumn<Field> ColumnOf(Pick pick) {
  StatusColumn<Field> column{};
  for (std::size_t i = 0; i < kAutoLogonStatusCount; ++i) column.values[i] = pick(kStatusRows[i]);
  return column;
}

}  // namespace autologon
