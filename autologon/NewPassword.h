// A password nobody knows (velmora-cli's "on NAME --new-password"): made
// from the system's random generator, set on a local account of this
// computer (made first with --create), never expiring, checked with Windows
// and stored in LSA by the one switch executor, under its lock. Nothing
// prints it; every copy is wiped.
#pragma once

#include "autologon/Known.h"
#include "autologon/Switch.h"
#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace autologon {

// Long, and of the four kinds of character Windows' complexity rule counts
// (upper and lower case letters, digits, symbols), printable ASCII without
// the space, so that every code page holds it.
constexpr std::size_t kNewPasswordLength = 40;

// What the rule asks of a password made for accountName: the length, every
// kind, printable ASCII only, and not the account's name in it (without
// case) when that is longer than two characters, which Windows refuses.
bool MeetsPasswordRule(std::u16string_view password, std::u16string_view accountName);

// Where a password's random bytes come from: the platform's RandomBytes
// (BCryptGenRandom), or a test's bytes.
using RandomSource = platform::Status (*)(void* context, unsigned char* data, std::size_t size);
// A password that meets the rule, drawn without bias from the source's
// bytes; kErrorInvalidParameter when the source gave too few usable bytes.
// On failure the buffer is empty.
platform::Status MakeNewPassword(std::u16string_view accountName, RandomSource source,
                                 void* context, platform::Buffer<char16_t>* password);

// Why a name cannot have a password nobody knows, found before anything is
// written; None when it can.
enum class NewPasswordRefusal : unsigned char {
  None,
  DomainAccount,     // DOMAIN\name of another domain than this computer
  MicrosoftAccount,  // name@domain, MicrosoftAccount\name
  EntraAccount,      // AzureAD\name
  NoLocalAccount,    // Windows answers that there is no such local account (without --create)
};
// The name's form, then (only for a name of this computer) the account:
// an answer of NetUserGetInfo other than "no such user" refuses nothing,
// the switch then says what failed.
NewPasswordRefusal RefuseNewPassword(std::u16string_view userName, bool create);
// The same without asking for the account, for check.
NewPasswordRefusal RefuseNewPasswordName(std::u16string_view userName);

struct NewPasswordRequest {
  std::u16string_view userName;  // as typed: name, .\name or THISCOMPUTER\name
  bool logOnAgainAfterLogOff = false;
  std::uint32_t logonCount = 0;
  bool noReplace = false;
  bool rotate = false;  // a new one even when auto-logon already stands
  bool create = false;  // make the account when there is none
};

// What the run did to the account, beside the switch's own outcome.
struct NewPasswordOutcome {
  bool created = false;
  // The account had a profile when its password was reset: what Windows
  // protected with the old password (EFS, saved credentials, DPAPI) is now
  // unreadable. Unknown counts as having one.
  Known profile = Known::No;
};

// Switches on for the account with a new password: the lock taken first;
// nothing changed when auto-logon already stands for it with a stored
// password Windows accepts (AlreadyOn), unless rotate. The account's new
// password is set with "AutoAdminLogon" = "0" written; a failure after it
// leaves auto-logon off with failure->newPasswordSet.
AutoLogonStatus SwitchOnWithNewPassword(const NewPasswordRequest& request, SwitchFailure* failure,
                                        NewPasswordOutcome* outcome);

// The name as a switch with a new password writes it: a plain name paired
// with this computer (".\name").
platform::Status LocalAccountName(std::u16string_view userName, platform::Buffer<char16_t>* name);

// Whether the stored secret logs the account on (one LogonUserW attempt,
// which counts towards a lockout when it fails); restart sign-on's token is
// never handed over. The copy is wiped. Unknown when it cannot be read.
Known StoredPasswordLogsOn(std::u16string_view userName);

}  // namespace autologon
