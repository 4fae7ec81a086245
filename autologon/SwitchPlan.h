// The one switch-on sequence, shared by the window's Apply and velmora-cli's
// "on", and how the latter asks for more than the window's tick box.
#pragma once

#include "AutoLogon.h"
#include "Winlogon.h"

#include <cstdint>
#include <string_view>

namespace autologon {

struct SwitchPlan;
// Whether what stands (read under the switch lock) already ends the switch
// before it writes: nothing to change (stop AlreadyOn), or another account
// not to replace. Asked before the password check. Only velmora-cli asks,
// so the window does not carry its reads.
using StandsCheck = bool (*)(const WinlogonValues& now, std::u16string_view userName,
                             std::u16string_view password, const SwitchPlan& plan,
                             AutoLogonStatus* stop);
struct SwitchPlan {
  bool logOnAgainAfterLogOff = false;
  bool asAsked = false;  // ForceAutoLogon exactly as asked
  std::uint32_t logonCount = 0;
  bool noReplace = false;
  StandsCheck stands = nullptr;
};

AutoLogonStatus SwitchOn(std::u16string_view userName, std::u16string_view password,
                         const SwitchPlan& plan, SwitchFailure* failure);

// Switching off; alreadyOff, when given, is asked under the lock whether
// there is nothing to do (then AlreadyOff, nothing written).
using OffCheck = bool (*)(const WinlogonValues& now);
AutoLogonStatus SwitchOff(OffCheck alreadyOff, SwitchFailure* failure);

}  // namespace autologon
