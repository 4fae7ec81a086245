// The last switch on the record, read back from the Application log, and
// whether the machine still holds what it turned on: what changed Winlogon's
// values since is something else (restart sign-on, a policy, another tool).
// velmora-cli's alone.
#pragma once

#include "platform/Buffer.h"

#include <cstdint>

namespace autologon {

struct MachineState;

enum class SwitchAction : unsigned char { On, Off, Failed };

struct LastSwitch {
  // False when the log holds no switch or cannot be read (Wine 8's reader
  // is a stub); the rest is then empty.
  bool found = false;
  std::uint64_t at = 0;  // FILETIME, when the event was written
  SwitchAction action = SwitchAction::Failed;
  platform::Buffer<char16_t> program;  // "velmora-cli" or "Velmora"
  platform::Buffer<char16_t> by;       // who ran it
  platform::Buffer<char16_t> account;  // switched to, or whose auto-logon was switched off
};

// The newest record of a switch made (on or off) of the source "Velmora":
// a hint, not proof, since any account that can write the Application log
// can write under that name. Writes nothing.
void ReadLastSwitch(LastSwitch* last);

// The last switch turned auto-logon on, and the machine no longer holds it:
// auto-logon off, another account, or no password stored (restart sign-on's
// token included). A password that cannot be asked about changes nothing.
bool ChangedSinceLastSwitch(const LastSwitch& last, const MachineState& now);

}  // namespace autologon
