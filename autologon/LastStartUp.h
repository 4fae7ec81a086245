// Why the last start-up did or did not log on, as Windows recorded it: the
// first interactive logon that Winlogon tried since the system started
// (events 4624 and 4625 of the Security log). Reads, never writes.
#pragma once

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
};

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
};

// The newest logons read at most; the first of them since the start is the
// one the start-up made.
constexpr std::size_t kMaxStartUpEvents = 32;

void ReadLastStartUp(LastStartUp* lastStartUp);

// The status that says why, and the reason it names.
std::uint32_t FailureStatusOf(std::uint32_t status, std::uint32_t subStatus);
LogonReason ReasonOf(std::uint32_t status);

}  // namespace autologon
