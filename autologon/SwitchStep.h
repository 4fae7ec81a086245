// The steps of a switch, each with its name on the record and its phrase
// in both languages, in one table keyed by the step.
#pragma once

#include <cstddef>
#include <string_view>

namespace autologon {

enum class SwitchStep : unsigned char {
  None,
  ComputerName,       // this computer's name, for ".\name"
  SwitchOff,          // "AutoAdminLogon" = "0"
  DeleteClearText,    // "DefaultPassword" under Winlogon
  DeleteClearText32,  // "DefaultPassword" under WOW6432Node (the 32-bit view)
  WriteDomain,        // "DefaultDomainName"
  WriteUserName,      // "DefaultUserName"
  StoreSecret,        // the LSA secret
  WriteForce,         // "ForceAutoLogon" = "1"
  DeleteLogonCount,   // "AutoLogonCount"
  WriteLogonCount,    // "AutoLogonCount" = the count asked for
  SwitchOn,           // "AutoAdminLogon" = "1", the last write
  DeleteForce,        // "ForceAutoLogon"
  DeleteSecret,       // the LSA secret
  SwitchLock,         // one switch at a time: another held the lock throughout the wait
  DeleteValues32,     // an auto-logon value under WOW6432Node other than DefaultPassword
};
constexpr std::size_t kSwitchStepCount = 16;

struct SwitchStepRow {
  SwitchStep step;
  std::u16string_view name;  // on the record: stable, in any language
  std::string_view english;  // what velmora-cli says failed, UTF-8
  std::string_view chinese;
};
extern const SwitchStepRow kSwitchSteps[kSwitchStepCount];

inline const SwitchStepRow& RowOf(SwitchStep step) {
  return kSwitchSteps[static_cast<std::size_t>(step)];
}

}  // namespace autologon
