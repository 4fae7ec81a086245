// Every switch on the record: one event in the Application log for each
// switch that wrote, or that failed after deciding to write, so that a
// security team can tell an approved change of auto-logon from another.
// The event names the account switched to, the account that ran the switch
// and the program, in the language of the program's texts; never a
// password, nor anything measured from one. A refused event changes no
// outcome.
#pragma once

#include "autologon/Switch.h"

#include <cstdint>
#include <string_view>

namespace autologon {

enum class SwitchProgram { Window, CommandLine };

// The events' ids, as the programs' message table numbers them.
constexpr std::uint32_t kEventSwitchedOn = 1;
constexpr std::uint32_t kEventSwitchedOff = 2;
constexpr std::uint32_t kEventSwitchOnFailed = 3;
constexpr std::uint32_t kEventSwitchOffFailed = 4;

// Which program switches and whether its texts are Chinese. Until a
// program says otherwise: the window, whose texts are.
void RecordSwitchesAs(SwitchProgram program, bool chinese);

// The account a switch on wrote: its name, and the domain Winlogon pairs
// with it (empty for name@domain).
struct SwitchedOn {
  std::u16string_view userName;
  std::u16string_view domainName;
  bool logOnAgainAfterLogOff = false;
  bool forceLeftAsIs = false;  // the window without its tick keeps what stood
  std::uint32_t logonCount = 0;  // 0: none
  // The account was given a password nobody knows (never the password).
  bool newPassword = false;
};
// failure.step None: it switched on.
void RecordSwitchOn(const SwitchedOn& account, const SwitchFailure& failure);
// The account whose auto-logon it ended, as Winlogon's values named it
// under the lock (both empty when they were not read).
void RecordSwitchOff(std::u16string_view userName, std::u16string_view domainName,
                     const SwitchFailure& failure);

}  // namespace autologon
