// The last start-up's logon, found in the Security log at bounded cost.
#include "LastStartUp.h"

#include "platform/Platform.h"

#include <string_view>

namespace autologon {

namespace {

constexpr std::uint32_t kEventLoggedOn = 4624;
constexpr std::uint32_t kEventFailed = 4625;
constexpr std::uint32_t kEventOsStarted = 12;  // Kernel-General
constexpr std::uint32_t kEventBootType = 27;   // Kernel-Boot

// A logon at the console, whichever process asked for it (winlogon.exe on
// Windows 7, svchost.exe on Windows 10 and 11): the log pads the name.
bool AtTheConsole(std::u16string_view logonProcessName) {
  while (!logonProcessName.empty() && logonProcessName.back() == u' ') {
    logonProcessName.remove_suffix(1);
  }
  return platform::EqualNoCase(logonProcessName, u"User32");
}

// Winlogon also logs on the desktop window manager ("Window Manager\DWM-n",
// S-1-5-90-...) and the user-mode font driver ("Font Driver Host\UMFD-n",
// S-1-5-96-...) interactively at every start: no person's logon.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool SystemVirtualAccount(std::u16string_view sid) {
  return StartsWith(sid, u"S-1-5-90-") || StartsWith(sid, u"S-1-5-96-");
}

bool StartUpLogon(const platform::LogonEvent& event) {
  return (event.eventId == kEventLoggedOn || event.eventId == kEventFailed) &&
         (event.logonType == 2 || event.logonType == 11) &&
         AtTheConsole(event.logonProcessName.view()) &&
         !SystemVirtualAccount(event.targetUserSid.view());
}

StartUpRead ReadOf(platform::Status error) {
  switch (error) {
    case platform::kErrorAccessDenied: return StartUpRead::AccessDenied;
    case platform::kErrorCallNotImplemented:
    case platform::kErrorModNotFound:
    case platform::kErrorProcNotFound: return StartUpRead::NoEventLogApi;
    default: return StartUpRead::Failed;
  }
}

// "-" stands for no name in the log.
bool AssignName(const platform::Buffer<char16_t>& name, platform::Buffer<char16_t>* out) {
  return out->Assign(name.view() == u"-" ? std::u16string_view() : name.view());
}

// The records one search reads, and the time it may take.
class ReadBudget {
 public:
  void Count(std::uint64_t records = 1) { records_ += records; }
  bool Spent() const { return platform::TickCount() - start_ >= kStartUpReadLimitMs; }
  std::uint64_t records() const { return records_; }

 private:
  std::uint64_t start_ = platform::TickCount();
  std::uint64_t records_ = 0;
};

// Oldest first: the first that fits is the start-up's; everything after it
// (later sessions' window manager and font driver logons, an
// administrator's logon) is never read.
struct StartUpSearch {
  LastStartUp* lastStartUp;
  ReadBudget* budget;
  bool found = false;
  bool outOfMemory = false;
};

bool TakeFirstStartUpLogon(void* context, const platform::LogonEvent& event) {
  auto* search = static_cast<StartUpSearch*>(context);
  search->budget->Count();
  if (!StartUpLogon(event)) return !search->budget->Spent();
  LastStartUp* last = search->lastStartUp;
  search->found = true;
  search->outOfMemory = !AssignName(event.targetUserName, &last->userName) ||
                        !AssignName(event.targetDomainName, &last->domainName);
  last->time = event.time;
  last->loggedOn = event.eventId == kEventLoggedOn;
  if (!last->loggedOn) {
    last->status = FailureStatusOf(event.status, event.subStatus);
    last->reason = ReasonOf(last->status);
  }
  return false;
}

// The number of the first record created at or after bound: a binary
// search on record numbers, whose times grow with them. A record the log
// dropped meanwhile was older than any it still holds.
platform::Status FirstRecordSince(std::uint64_t bound, ReadBudget* budget, std::uint64_t* first,
                                  bool* none) {
  *none = false;
  std::uint64_t oldest = 0;
  std::uint64_t newest = 0;
  platform::Status rc = platform::SecurityLogSpan(&oldest, &newest);
  if (rc == platform::kErrorNoMoreItems) {
    *none = true;
    return platform::kErrorSuccess;
  }
  if (rc != platform::kErrorSuccess) return rc;
  budget->Count(2);  // the oldest and the newest
  std::uint64_t low = oldest;
  std::uint64_t high = newest + 1;
  while (low < high && !budget->Spent()) {
    const std::uint64_t middle = low + (high - low) / 2;
    std::uint64_t time = 0;
    rc = platform::SecurityRecordTime(middle, &time);
    budget->Count();
    if (rc == platform::kErrorNotFound) {
      low = middle + 1;
      continue;
    }
    if (rc != platform::kErrorSuccess) return rc;
    if (time < bound) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *none = low > newest;
  *first = low;
  return platform::kErrorSuccess;
}

bool NewestStart(void* context, const platform::StartEvent& event) {
  if (!StartsAnew(event)) return true;
  *static_cast<std::uint64_t*>(context) = event.time;
  return false;
}

// The start-up's time by the log's own record of it, else by the clock.
// Gives what the System log answered.
platform::Status StartUpBound(std::uint64_t* bound) {
  std::uint64_t time = 0;
  const platform::Status read = platform::ReadStartEvents(NewestStart, &time);
  *bound = read == platform::kErrorSuccess && time != 0 ? time : platform::BootTime();
  return read;
}

}  // namespace

std::uint32_t FailureStatusOf(std::uint32_t status, std::uint32_t subStatus) {
  constexpr std::uint32_t kWrongNameOrPassword = 0xC000006D;
  return status == kWrongNameOrPassword && subStatus != 0 ? subStatus : status;
}

LogonReason ReasonOf(std::uint32_t status) {
  switch (status) {
    case 0xC000006A: return LogonReason::WrongPassword;
    case 0xC0000064: return LogonReason::NoSuchUser;
    case 0xC0000071: return LogonReason::PasswordExpired;
    case 0xC0000072: return LogonReason::AccountDisabled;
    case 0xC0000234: return LogonReason::AccountLocked;
    default: return LogonReason::Other;
  }
}

bool StartsAnew(const platform::StartEvent& event) {
  return event.eventId == kEventOsStarted ||
         (event.eventId == kEventBootType && (event.bootType == 0 || event.bootType == 1));
}

namespace {

bool Refused(platform::Status rc) {
  return rc == platform::kErrorAccessDenied || rc == platform::kErrorPrivilegeNotHeld;
}

// The audit policy and the search, once; the audit query's answer.
platform::Status ReadOnce(LastStartUp* lastStartUp) {
  *lastStartUp = LastStartUp{};
  bool audited = false;
  const platform::Status audit = platform::LogonFailuresAudited(&audited);
  if (audit == platform::kErrorSuccess) {
    lastStartUp->failureAuditing = audited ? Known::Yes : Known::No;
  }
  const platform::Status bound = StartUpBound(&lastStartUp->bootTime);
  // A system without the event log API has it for neither log: loading the
  // library again to hear that twice would only cost time.
  if (ReadOf(bound) == StartUpRead::NoEventLogApi) {
    lastStartUp->read = StartUpRead::NoEventLogApi;
    lastStartUp->error = bound;
    return audit;
  }
  ReadBudget budget;
  StartUpSearch search{lastStartUp, &budget};
  std::uint64_t first = 0;
  bool none = false;
  platform::Status rc = FirstRecordSince(lastStartUp->bootTime, &budget, &first, &none);
  if (rc == platform::kErrorSuccess && !none && !budget.Spent()) {
    rc = platform::ReadSecurityRecords(first, TakeFirstStartUpLogon, &search);
  }
  lastStartUp->recordsRead = budget.records();
  if (rc != platform::kErrorSuccess) {
    lastStartUp->read = ReadOf(rc);
    lastStartUp->error = rc;
    return audit;
  }
  if (!search.found) {
    lastStartUp->read = budget.Spent() ? StartUpRead::TimeLimit : StartUpRead::NoEvent;
    return audit;
  }
  if (search.outOfMemory) {
    lastStartUp->read = StartUpRead::Failed;
    lastStartUp->error = platform::kErrorOutOfMemory;
    lastStartUp->userName.Clear();
    lastStartUp->domainName.Clear();
    return audit;
  }
  lastStartUp->read = StartUpRead::Read;
  return audit;
}

}  // namespace

// A hardened machine may refuse administrators the Security log or the
// audit policy without SeSecurityPrivilege: it is enabled once, after a
// refusal only, for both reads again, and disabled after (each use may be
// an audited event).
void ReadLastStartUp(LastStartUp* lastStartUp) {
  const platform::Status audit = ReadOnce(lastStartUp);
  if (!Refused(audit) && lastStartUp->read != StartUpRead::AccessDenied) return;
  bool wasEnabled = false;
  if (platform::EnableSecurityPrivilege(&wasEnabled) != platform::kErrorSuccess || wasEnabled) {
    return;
  }
  ReadOnce(lastStartUp);
  platform::DisableSecurityPrivilege();
}

}  // namespace autologon
