// The three things the tool does, apart from any window: offer the current
// user's name, switch automatic logon on, switch it off.
#pragma once

#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace autologon {

// The machine-wide key that Winlogon reads at start-up and log-off.
extern const char WinlogonKeyPath[];
// The group-policy key whose logon notice Winlogon shows as well.
extern const char PolicySystemKeyPath[];
// The LSA private data that holds the auto-logon password.
extern const char16_t DefaultPasswordSecretName[];

enum class AutoLogonStatus {
  EmptyUserName,       // nothing was done
  SwitchedOn,          // every write of switching on succeeded
  SwitchedOff,         // every write of switching off succeeded
  NeedsAdministrator,  // a write was refused for lack of rights
  SwitchOnFailed,      // auto-logon was left off
  SwitchOffFailed,
  UnsavableCharacter,  // the user name holds a character the ANSI code page lacks
  WrongPassword,       // Windows refused the name or password; nothing written
  SwitchedOnButNotice, // switched on, but a logon notice will stop it at start-up
  SwitchedOnButPolicy, // switched on, but a system policy will stop it at start-up
  AlreadyOn,           // the auto-logon asked for was in force; nothing written
  AlreadyOff,          // off with nothing stored; nothing written
  ReplaceRefused,      // on for another account, and replacing it was refused
};
constexpr std::size_t kAutoLogonStatusCount = 13;

// The step of switching on or off that failed first, for callers that tell
// an administrator why (velmora-cli); the window shows only the status.
enum class SwitchStep {
  None,
  ComputerName,       // this computer's name, for ".\name"
  SwitchOff,          // "AutoAdminLogon" = "0"
  DeleteClearText,    // "DefaultPassword" under Winlogon
  DeleteClearText32,  // "DefaultPassword" under WOW6432Node (the 32-bit view)
  WriteDomain,        // "DefaultDomainName"
  WriteUserName,      // "DefaultUserName"
  StoreSecret,        // the LSA secret
  WriteForce,         // "ForceAutoLogon" = "1"
  DeleteLogonCount,   // "AutoLogonCount"
  WriteLogonCount,    // "AutoLogonCount" = the count asked for
  SwitchOn,           // "AutoAdminLogon" = "1", the last write
  DeleteForce,        // "ForceAutoLogon", when switching off
  DeleteSecret,       // the LSA secret, when switching off
  SwitchLock,         // one switch at a time: another held the lock throughout the wait
  DeleteValues32,     // an auto-logon value under WOW6432Node other than DefaultPassword
};
struct SwitchFailure {
  SwitchStep step = SwitchStep::None;
  platform::Status error = 0;  // the Win32 error code of that step
  // Switching on failed after storing the new password, and deleting it
  // again was refused: it is still in the LSA store.
  bool newPasswordKept = false;
  // The switch wrote or deleted something, whether it then failed or not
  // (also set when it succeeds; never by one that found nothing to change).
  bool wrote = false;
};

// How long a switch waits for another to end before it gives up, writing
// nothing.
constexpr std::uint32_t kSwitchLockWaitMs = 10000;

// The status text in code page 936, as the core holds its texts, for
// callers of the ANSI ApplyAutoLogon, which work in that code page; the
// window and velmora-cli show the UTF-16 text. Its data() is also a C string.
std::string_view StatusText(AutoLogonStatus status);
// The same text in UTF-16, for the window; also NUL-terminated.
std::u16string_view StatusTextW(AutoLogonStatus status);

// The user signed in to this program's session; the "UserName" environment
// variable when that cannot be asked or is empty; else empty.
platform::Buffer<char> InitialUserName();
platform::Buffer<char16_t> InitialUserNameW();

// Asks Windows whether the password logs the user on (LogonUserW,
// interactive), where switching on asks: in domain, or with a null domain
// for name@domain, which after "wrong name or password" (1326) is asked once
// more in the domain "MicrosoftAccount", where a Microsoft account signs on
// to this computer; so such a name may cost two attempts. Gives the last
// answer; the token is closed.
platform::Status CheckLogon(const char16_t* user, const char16_t* domain,
                            const char16_t* password);

// Switches on. The user name may be "DOMAIN\name", ".\name" (this
// computer) or "name@domain"; "\name" and "A\b\c" are refused as a wrong
// name. The password is checked with Windows before anything is written, and
// only ever goes to the LSA store. "AutoAdminLogon" is "0" from the first
// write to the last, which makes it "1": a failure, or a process killed on
// the way, leaves auto-logon off. After a failure the stored password is
// deleted again. The writes hold the machine's switch lock: while another
// switch holds it, this one waits, and fails with nothing written when it
// cannot take it in kSwitchLockWaitMs. failure, when given, names the first
// failed step. The caller wipes its own password.
AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff, SwitchFailure* failure = nullptr);
// What velmora-cli asks of switching on beyond the window's tick box.
struct SwitchOnRequest {
  bool afterLogoff = false;  // "ForceAutoLogon" = "1"; without it, any is deleted
  // 1 to kMaxLogonCount: "AutoLogonCount" = this, written just before the
  // final "1"; 0 deletes any count.
  std::uint32_t logonCount = 0;
  // Refuse, writing nothing, when auto-logon is on for another account (or
  // when what is in force cannot be read).
  bool noReplace = false;
};
constexpr std::uint32_t kMaxLogonCount = 999;

// Switches on as ApplyAutoLogonW does, but writes nothing when the wanted
// state is already in force (what "check" with this password finds as
// asked, read under the switch lock); that check compares the secret in
// memory, with no logon attempt. Then the answer is AlreadyOn, or the
// notice or policy warning a switch that wrote would give.
AutoLogonStatus SwitchOnAsAsked(std::u16string_view userName, std::u16string_view password,
                                const SwitchOnRequest& request,
                                SwitchFailure* failure = nullptr);
// Switches off as CancelAutoLogon does, but writes nothing when auto-logon
// is off with nothing stored (no secret, no clear-text password, no
// ForceAutoLogon, nothing in the 32-bit view), as read under the lock.
AutoLogonStatus SwitchOffAsAsked(SwitchFailure* failure = nullptr);

// The same with texts in the ANSI code page.
AutoLogonStatus ApplyAutoLogon(std::string_view userName, std::string_view password,
                               bool logOnAgainAfterLogOff);
// Switches off and removes the stored password and any clear-text one, in
// either registry view, and every auto-logon value of the 32-bit view.
// When "AutoAdminLogon" cannot be set to "0" nothing else is removed:
// auto-logon stays as it was, with its password. Holds the switch lock as
// switching on does.
AutoLogonStatus CancelAutoLogon(SwitchFailure* failure = nullptr);

// "DefaultDomainName" when it names another domain than this computer (a
// plain name is checked and logged on in that domain), else empty.
platform::Buffer<char16_t> ForeignDefaultDomain();

// Whether a logon notice (a caption or text that is not empty, under
// Winlogon or the policy key) stands, which stops auto-logon at start-up;
// the first with Winlogon's values already read.
struct WinlogonValues;
bool LegalNoticeStopsAutoLogon(const WinlogonValues& winlogon);
bool LegalNoticeStopsAutoLogon();

// Whether a domain names this computer for a local account: ".", none, or
// this computer's name (compared as Windows compares names).
bool IsThisComputer(std::u16string_view domain);

// Whether a policy stops auto-logon at start-up: Exchange ActiveSync
// password rules, or sign-in with a password switched off (Policy.h has
// each check on its own).
bool PolicyStopsAutoLogon();

}  // namespace autologon
