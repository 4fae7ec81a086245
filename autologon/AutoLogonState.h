// What the next start-up will do with automatic logon, read from the registry
// without a window and without writing anything.
#pragma once

#include "autologon/LastSwitch.h"
#include "autologon/SecretReader.h"
#include "autologon/Winlogon.h"
#include "platform/Buffer.h"

#include <cstdint>

namespace autologon {

// What the local account's record and the user rights say, each Unknown
// where Windows gave no definite answer (not administrator, a domain
// account, an account that does not exist, a call the system lacks).
struct AccountFacts {
  Known exists = Known::Unknown;
  Known disabled = Known::Unknown;
  Known locked = Known::Unknown;
  Known expired = Known::Unknown;
  // Expired, or must be changed at the next logon.
  Known passwordExpired = Known::Unknown;
  // "Deny log on locally" names the account or a group its logon carries.
  Known denyLogOnLocally = Known::Unknown;
};

// What the machine holds: Winlogon's values and whether a password is
// stored, as status, check, on and off all read it.
struct MachineState : WinlogonValues {
  // The LSA secret "DefaultPassword" holds a password (its data is never
  // kept); No when it holds restart sign-on's token instead.
  Known passwordStored = Known::Unknown;
  // The secret is restart sign-on's token: no password is stored.
  bool restartSignOnToken = false;
};
// Reads every field; writes nothing.
void ReadMachineState(MachineState* now);

// Everything status reports.
struct AutoLogonState : MachineState {
  // A logon notice under Winlogon's key or the System policies key.
  bool legalNotice = false;
  // Policies that stop auto-logon, and one that may.
  bool easPolicy = false;
  bool passwordSignInDisabled = false;
  bool passwordlessSignIn = false;
  // Whole days until the password of a local account expires, negative once
  // it has; absent for a domain account, one whose password never expires,
  // or when the account cannot be asked about.
  bool hasPasswordExpiresInDays = false;
  std::int32_t passwordExpiresInDays = 0;
  // Filled by VerifyStoredPassword only. logonAnswer is LogonUserW's Win32
  // code when a logon was attempted.
  bool verifyRequested = false;
  bool logonAttempted = false;
  std::uint32_t logonAnswer = 0;
  Known verified = Known::Unknown;

  // The local account named by DefaultUserName, read without a logon.
  AccountFacts account;
  // LAPS rotates that local account's password (Laps.h).
  bool lapsManaged = false;
  // What else signs on through Winlogon's values, or stops it (Policy.h).
  bool assignedAccess = false;
  bool preferredTenantDomain = false;
  // The last switch on the record in the Application log.
  LastSwitch lastSwitch;
};

// Reads every field. Values that are absent, of another type, or that cannot
// be read leave their field at its default (ReadWinlogonValues says which);
// nothing is created or written.
void ReadAutoLogonState(AutoLogonState* state);

// One interactive logon with the stored name, domain and secret, which
// counts towards the account's lockout policy: only when asked, and never
// over restart sign-on's token, which is no password. Sets
// logonAttempted, logonAnswer and verified (Yes when Windows accepts it, No
// when its answer stops auto-logon, Unknown otherwise). The secret is wiped
// and the token closed before this returns.
void VerifyStoredPassword(AutoLogonState* state);

}  // namespace autologon
