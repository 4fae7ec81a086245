// What "velmora-cli status" finds in the state: the blockers that stop or
// spoil the next start-up's logon and the warnings that may, whether it logs
// on, and the exit code. Both forms of the report print these.
#pragma once

#include "autologon/AutoLogonState.h"
#include "cli/Output.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// In the order status prints them.
enum class Blocker {
  LegalNotice,
  EasPolicy,
  PasswordSignInDisabled,
  NoUserName,
  NoPassword,
  RestartSignOnToken,  // the secret is restart sign-on's token, not a password
  PasswordRejected,  // the rest up to LogonNotGranted: answers of status --verify
  AccountDisabled,   // these four also from the account's record
  AccountLocked,
  PasswordExpired,
  AccountExpired,
  LogonDenied,  // from the user rights, without a logon
  LogonNotGranted,
  ClearTextPassword,  // the last two do not stop the next logon
  Wow6432Node,
};
constexpr std::size_t kBlockerCount = 15;
// LogonCount: auto-logon ends after the start-ups AutoLogonCount has left.
// LapsManaged: LAPS rotates the account's password, and the stored one stops
// working.
// AssignedAccess: Windows' kiosk signs its own account on through the same
// values and may set them again. PreferredTenantDomain: Entra's policy that
// prevents automatic sign-in. ChangedSinceLastSwitch: the last switch on
// the record turned auto-logon on, and something else changed it since.
enum class Warning {
  PasswordlessSignIn,
  PasswordExpiresSoon,
  LogonCount,
  LapsManaged,
  AssignedAccess,
  PreferredTenantDomain,
  ChangedSinceLastSwitch,
};
constexpr std::size_t kWarningCount = 7;
// A password that expires within this many days is worth a warning.
constexpr std::int32_t kExpiryWarningDays = 14;

// Each blocker and warning: the name "status --json" lists, and the help
// status prints beside it (what it means and how to clear it).
struct BlockerRow {
  Blocker item;
  std::string_view name;
  // Whether it stops the next start-up's logon; the others leave the
  // password readable, or sit where nothing looks.
  bool stopsLogOn;
  Phrase help;
};
struct WarningRow {
  Warning item;
  std::string_view name;
  Phrase help;
};
const BlockerRow& RowOf(Blocker blocker);
const WarningRow& RowOf(Warning warning);
inline std::string_view BlockerName(Blocker blocker) { return RowOf(blocker).name; }
inline std::string_view WarningName(Warning warning) { return RowOf(warning).name; }
inline bool StopsLogOn(Blocker blocker) { return RowOf(blocker).stopsLogOn; }
// Fill the array, return how many apply.
std::size_t BlockersOf(const autologon::AutoLogonState& state, Blocker (&blockers)[kBlockerCount]);
std::size_t WarningsOf(const autologon::AutoLogonState& state, Warning (&warnings)[kWarningCount]);
// Whether the next start-up logs someone on by itself: on, with a user
// name, and no blocker that stops it.
bool WillLogOn(const autologon::AutoLogonState& state);
int StatusExitCode(const autologon::AutoLogonState& state);

// A FILETIME as ISO 8601 UTC, "YYYY-MM-DDTHH:MM:SSZ".
void AppendUtcTime(std::uint64_t fileTime, Text* out);
// A signed number in decimal.
void AppendSigned(std::int32_t number, Text* out);

}  // namespace cli
