// "velmora-cli status --json": one object in pure ASCII for scripts.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Check.h"
#include "cli/Output.h"

#include <cstddef>

#include <string_view>

namespace autologon {
struct LastStartUp;
}

namespace cli {

// JSON text in pure ASCII: quotes, backslashes and control characters
// escaped, everything beyond ASCII as \uXXXX (UTF-16 units, so characters
// beyond the BMP come out as their surrogate pair).
void AppendJsonString(std::u16string_view text, Text* out);
// With lastStartUp, its key too, last.
void WriteStatusJson(const autologon::AutoLogonState& state, Text* out,
                     const autologon::LastStartUp* lastStartUp = nullptr);

// "check --json": {"inDesiredState","differingProperties","state"}, the
// state being status's object.
void WriteCheckJson(const Property (&differing)[kMaxProperties], std::size_t count,
                    const autologon::AutoLogonState& state,
                    const autologon::LastStartUp* lastStartUp, Text* out);
// What "on --new-password --json" adds after them: whether the account was
// given a new password and whether it was made, and the run's warnings.
struct NewPasswordJson {
  bool set = false;
  bool created = false;
  bool profileDataLoss = false;  // "password-reset-data-loss"
};
// "on --json" and "off --json": {"changed","before","after"}, never a password.
void WriteSwitchJson(bool changed, const autologon::MachineState& before,
                     const autologon::MachineState& after, Text* out,
                     const NewPasswordJson* newPassword = nullptr);

}  // namespace cli
