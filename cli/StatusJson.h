// "velmora-cli status --json": one object in pure ASCII for scripts.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Check.h"
#include "cli/Json.h"
#include "cli/Output.h"

#include <cstddef>

#include <string_view>

namespace autologon {
struct LastStartUp;
}

namespace cli {

// With lastStartUp, its key too, last.
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp = nullptr);

// "check --json": {"inDesiredState","differingProperties","state"}, the
// state being status's object.
void WriteCheckJson(const Property (&differing)[kMaxProperties], std::size_t count,
                    const autologon::AutoLogonState& state,
                    const autologon::LastStartUp* lastStartUp, Text* out);
// What a switch says besides its states: its outcome's line and the notes
// (another account replaced, Windows' kiosk configured).
// With a password nobody knows, also whether the account was given one and
// whether it was made, and the warning of what a reset loses.
struct SwitchNotes {
  std::u16string_view message;
  std::u16string_view warnings[3];
  std::size_t warningCount = 0;
  bool newPassword = false;  // --new-password: the two keys below are written
  bool newPasswordSet = false;
  bool accountCreated = false;
};
// "on --json" and "off --json": {"changed","before","after","message",
// "warnings"}, and after --new-password "newPasswordSet","accountCreated";
// never a password.
void WriteSwitchJson(bool changed, const autologon::MachineState& before,
                     const autologon::MachineState& after, const SwitchNotes& notes, Text* out);

}  // namespace cli
