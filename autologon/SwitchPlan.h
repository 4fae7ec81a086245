// The one switch-on sequence, shared by the window's Apply and velmora-cli's
// "on", and how the latter asks for more than the window's tick box.
#pragma once

#include "AutoLogon.h"

#include <cstdint>
#include <string_view>

namespace autologon {

struct SwitchPlan;
// Whether what stands already ends the switch before it writes: nothing to
// change, or another account not to replace. Asked before the password
// check and again under the switch lock. Only velmora-cli asks, so the
// window does not carry these reads.
using StandsCheck = bool (*)(std::u16string_view userName, std::u16string_view password,
                             const SwitchPlan& plan, AutoLogonStatus* stop);
struct SwitchPlan {
  bool logOnAgainAfterLogOff = false;
  bool asAsked = false;  // ForceAutoLogon exactly as asked
  std::uint32_t logonCount = 0;
  bool noReplace = false;
  StandsCheck stands = nullptr;
};

AutoLogonStatus SwitchOn(std::u16string_view userName, std::u16string_view password,
                         const SwitchPlan& plan, SwitchFailure* failure);

}  // namespace autologon
