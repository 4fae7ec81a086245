// Whether the machine already holds the auto-logon a caller wants: the one
// comparison that "velmora-cli check" answers, and that lets "on" and
// "off" write nothing when nothing differs. Reads only, but for the
// switches it decides for.
#pragma once

#include "autologon/SecretReader.h"
#include "autologon/Switch.h"
#include "autologon/Winlogon.h"

#include <string_view>

namespace autologon {

// What differs: one bit per Winlogon value (DifferenceOf), and the two
// that are no value of the key. A value that cannot be read differs from
// any wish.
constexpr unsigned DifferenceOf(WinlogonValue value) { return 1u << IndexOf(value); }
constexpr unsigned kPasswordStoredDiffers = 1u << kWinlogonValueCount;
constexpr unsigned kWow6432NodeDiffers = 1u << (kWinlogonValueCount + 1);

// Against what "on NAME [--after-logoff] [--count N]" asks; names compare as
// Windows compares them, and for a local account ".", none and this
// computer's name are one domain. A value wanted absent differs when it is
// there.
unsigned DifferencesFrom(const WinlogonValues& now, Known passwordStored,
                         const SwitchOnRequest& asked);

// Whether the stored secret holds this password (its first line, as
// switching on stores it). Compared in memory, without a logon attempt;
// the copy is wiped before this returns. Unknown when it cannot be read;
// No over restart sign-on's token, which is no password.
Known StoredSecretEquals(std::u16string_view password);

// With noReplace: whether auto-logon is on for another account than the
// one asked, or what is on cannot be read; then "on" refuses, writing nothing.
bool RefusesReplacing(const WinlogonValues& now, const SwitchOnRequest& request);

// velmora-cli's "on": switches on exactly as asked (ForceAutoLogon deleted
// without logOnAgainAfterLogOff), and writes nothing when the machine already
// holds it (read under the switch lock, the secret compared in memory, no
// logon attempt): then AlreadyOn, or the notice or policy warning a switch
// that wrote would give. With noReplace it refuses, writing nothing, when
// auto-logon is on for another account or what is on cannot be read.
AutoLogonStatus SwitchOnAsAsked(const SwitchOnRequest& request, SwitchFailure* failure = nullptr);
// velmora-cli's "off": writes nothing when auto-logon is off with nothing
// stored (no secret, no clear-text password, no ForceAutoLogon, nothing in
// the 32-bit view).
AutoLogonStatus SwitchOffAsAsked(SwitchFailure* failure = nullptr);

}  // namespace autologon
