// Switching auto-logon on or off: what a caller asks, and the one executor
// that carries out the plan under the switch lock and tells the outcome.
#pragma once

#include "autologon/Status.h"
#include "autologon/SwitchStep.h"
#include "autologon/Winlogon.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace autologon {


// How a switch ended beyond its status, for callers that tell an
// administrator why (velmora-cli) and for the record.
struct SwitchFailure {
  SwitchStep step = SwitchStep::None;  // the first step that failed
  platform::Status error = 0;          // its Win32 error code
  // Switching on failed after storing the new password, and deleting it
  // again was refused: it is still in the LSA store.
  bool newPasswordKept = false;
  // The switch wrote or deleted something, whether it then failed or not
  // (also set when it succeeds; never by one that found nothing to change).
  bool wrote = false;
  // The account was given a new password (--new-password), whether the
  // switch then failed or not: its old password no longer logs on.
  bool newPasswordSet = false;
};

// How long a switch waits for another to end before it gives up, writing
// nothing.
constexpr std::uint32_t kSwitchLockWaitMs = 10000;
constexpr std::uint32_t kMaxLogonCount = 999;

struct SwitchOnRequest;
// Asked under the lock, before the password check, whether what the
// machine holds already ends the switch (then true, with the status to give).
using BeforeWriting = bool (*)(const WinlogonValues& now, const SwitchOnRequest& request,
                               AutoLogonStatus* stop);
// Under the lock, after beforeWriting and with "AutoAdminLogon" = "0"
// written: gives the account a password nobody knows, checked with Windows,
// in place of the request's. False ends the switch, failure naming the step.
using SetsNewPassword = bool (*)(const SwitchOnRequest& request,
                                 platform::Buffer<char16_t>* password, SwitchFailure* failure);

// What a caller asks of switching on.
struct SwitchOnRequest {
  // "DOMAIN\name", ".\name" (this computer), "name@domain" or a plain name.
  std::u16string_view userName;
  // Only its first line is used; it goes to the LSA store alone.
  std::u16string_view password;
  bool logOnAgainAfterLogOff = false;  // "ForceAutoLogon" = "1"
  // Without logOnAgainAfterLogOff: the window leaves an earlier "1" as it
  // was; velmora-cli deletes it, for an exact state.
  bool leaveForceAsItIs = true;
  // 1 to kMaxLogonCount: "AutoLogonCount" = this, written just before the
  // final "1"; 0 deletes any count.
  std::uint32_t logonCount = 0;
  // Refuse, writing nothing, when auto-logon is on for another account.
  bool noReplace = false;
  BeforeWriting beforeWriting = nullptr;
  SetsNewPassword setNewPassword = nullptr;
  // What beforeWriting and setNewPassword need beyond the request.
  void* context = nullptr;
};

// The password is checked with Windows before anything is written (only
// "wrong name or password" refuses), and only ever goes to the LSA store.
// A failure, or a process killed on the way, leaves auto-logon off; after a
// failure the stored password is deleted again. The caller wipes its own
// password.
AutoLogonStatus SwitchOn(const SwitchOnRequest& request, SwitchFailure* failure);

// Asked under the lock whether there is nothing to switch off.
using NothingToSwitchOff = bool (*)(const WinlogonValues& now);
// Switches off and removes the stored password and any clear-text one, in
// either registry view, and every auto-logon value of the 32-bit view.
// When "AutoAdminLogon" cannot be set to "0" nothing else is removed:
// auto-logon stays as it was, with its password.
AutoLogonStatus SwitchOff(NothingToSwitchOff nothingToDo, SwitchFailure* failure);

}  // namespace autologon
