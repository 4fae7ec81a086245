// Why the last start-up did or did not log on, as Windows recorded it: the
// first interactive logon that Winlogon tried for a person since the system
// started (events 4624 and 4625 of the Security log). Reads, never writes.
#pragma once

#include "autologon/AutoLogonState.h"
#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>

namespace autologon {

// Whether the log gave an answer, and if not, why.
enum class StartUpRead {
  Read,
  NoEvent,        // no such logon since the start: logon auditing off, or none yet
  AccessDenied,   // reading the Security log needs administrator rights
  NoEventLogApi,  // the system has no event log API (wevtapi.dll), e.g. Wine
  Failed,         // another error, in error
  TimeLimit,      // kStartUpReadLimitMs passed before the logon was found
};

// How long finding the start-up's logon may take before it gives up.
constexpr std::uint64_t kStartUpReadLimitMs = 5000;


// Why a logon failed, from the status of event 4625.
enum class LogonReason {
  None,  // logged on
  WrongPassword,
  NoSuchUser,
  PasswordExpired,
  AccountDisabled,
  AccountLocked,
  Other,  // see status
};
constexpr std::size_t kLogonReasonCount = 7;

struct LastStartUp {
  StartUpRead read = StartUpRead::Failed;
  platform::Status error = platform::kErrorSuccess;
  std::uint64_t bootTime = 0;  // FILETIME, UTC
  std::uint64_t time = 0;      // of the logon
  bool loggedOn = false;
  platform::Buffer<char16_t> userName;
  platform::Buffer<char16_t> domainName;
  LogonReason reason = LogonReason::None;
  // The failure's NTSTATUS: the sub-status where the status is the generic
  // "wrong name or password" (0xC000006D) and a sub-status says which.
  std::uint32_t status = 0;
  // Whether failed logons are audited (the Logon subcategory): without it a
  // start-up whose logon failed leaves no record. Unknown without
  // administrator rights.
  Known failureAuditing = Known::Unknown;
  // Records of the Security log read to find it.
  std::uint64_t recordsRead = 0;
};

// The last start-up is the newest record of the System log that the
// system started anew: event 12 of Kernel-General (a full start) or event
// 27 of Kernel-Boot with boot type 0 (a full start) or 1 (a hybrid boot:
// Fast Startup, where Winlogon logs on anew). A resume from hibernation (27
// with boot type 2) restores the session that was there, so it is no
// start-up. bootTime is that record's time, on the same clock as the
// logons; only when the log has none, the clock's now less the time since
// start. The first record since then is found by a binary search on the
// Security log's record numbers, and from there the log is read oldest
// first up to the first logon that Winlogon made for a person: the records
// read grow with the log's records since the start, not with its size, and
// the search gives up after kStartUpReadLimitMs.
bool StartsAnew(const platform::StartEvent& event);
void ReadLastStartUp(LastStartUp* lastStartUp);

// The status that says why, and the reason it names.
std::uint32_t FailureStatusOf(std::uint32_t status, std::uint32_t subStatus);
LogonReason ReasonOf(std::uint32_t status);

}  // namespace autologon
