// The in-memory event logs: the Security log, the switch record, the Application log.
#include "MemoryWorld.h"

// ---------------------------------------------------------------------------
// The Security log: a list of events, the boot time and the answer of the
// query, which filters as the real one's XPath does.

namespace platform {
namespace memory {
namespace {

struct EventLog {
  std::vector<LoggedEvent> events;
  std::uint64_t bootTime = 0;
  Status answer = kErrorSuccess;
  std::vector<SystemEvent> systemEvents;
  Status systemAnswer = kErrorSuccess;
  // The Security log's records in order: each an added event (its index) or
  // a filler (kFiller); numbered from firstNumber.
  FillerRecords filler;
  std::uint64_t firstNumber = 1;
  std::vector<std::size_t> order;
  std::vector<std::uint64_t> times;  // of each record
  bool ordered = false;
  std::uint64_t recordsRead = 0;
  std::uint64_t ticks = 0;
  // A hardened machine: the log and the audit policy refuse a token without
  // SeSecurityPrivilege enabled.
  bool needsPrivilege = false;
  bool privilegeHeld = true;
  bool privilegeEnabled = false;
};

constexpr std::size_t kFiller = ~std::size_t{0};

EventLog& Log() {
  static EventLog log;
  return log;
}

bool Assign(const std::u16string& text, Buffer<char16_t>* out) { return out->Assign(text); }

// The records by time, the earlier added first among equal times (as the
// log writes them), fillers among them by their times.
void Order() {
  EventLog& log = Log();
  if (log.ordered) return;
  std::vector<std::size_t> added(log.events.size());
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = i;
  std::stable_sort(added.begin(), added.end(), [&](std::size_t a, std::size_t b) {
    return log.events[a].time < log.events[b].time;
  });
  log.order.clear();
  log.times.clear();
  log.order.reserve(added.size() + static_cast<std::size_t>(log.filler.count));
  log.times.reserve(added.size() + static_cast<std::size_t>(log.filler.count));
  std::size_t next = 0;
  for (std::uint64_t f = 0; f < log.filler.count; ++f) {
    const std::uint64_t time = log.filler.first + f * log.filler.step;
    while (next < added.size() && log.events[added[next]].time <= time) {
      log.times.push_back(log.events[added[next]].time);
      log.order.push_back(added[next++]);
    }
    log.order.push_back(kFiller);
    log.times.push_back(time);
  }
  for (; next < added.size(); ++next) {
    log.times.push_back(log.events[added[next]].time);
    log.order.push_back(added[next]);
  }
  log.ordered = true;
}

// One record read: counted, and the time it costs.
void ReadOne() {
  ++Log().recordsRead;
  Log().ticks += Log().filler.msPerRecord;
}






}  // namespace

void ResetEventLog() { Log() = EventLog(); }
void AddLoggedEvent(const LoggedEvent& event) {
  Log().events.push_back(event);
  Log().ordered = false;
}
void SetBootTime(std::uint64_t fileTime) { Log().bootTime = fileTime; }
void SetEventLogAnswer(Status status) { Log().answer = status; }
void AddSystemEvent(const SystemEvent& event) { Log().systemEvents.push_back(event); }
void SetSystemLogAnswer(Status status) { Log().systemAnswer = status; }
void FillSecurityLog(const FillerRecords& filler, std::uint64_t firstNumber) {
  Log().filler = filler;
  Log().firstNumber = firstNumber;
  Log().ordered = false;
}
std::uint64_t SecurityRecordsRead() { return Log().recordsRead; }
void AdvanceTicks(std::uint64_t milliseconds) { Log().ticks += milliseconds; }
void SetSecurityPrivilegeNeeded(bool needed) { Log().needsPrivilege = needed; }
void SetSecurityPrivilegeHeld(bool held) { Log().privilegeHeld = held; }
void SetSecurityPrivilegeEnabled(bool enabled) { Log().privilegeEnabled = enabled; }
bool SecurityPrivilegeEnabled() { return Log().privilegeEnabled; }

// What the Security log answers a read: refused without the privilege
// where it is needed.
Status SecurityLogAnswer() {
  if (Log().answer != kErrorSuccess) return Log().answer;
  return Log().needsPrivilege && !Log().privilegeEnabled ? kErrorAccessDenied : kErrorSuccess;
}

}  // namespace memory

Status SecurityLogSpan(std::uint64_t* oldest, std::uint64_t* newest) {
  *oldest = *newest = 0;
  memory::Call call{"SecurityLogSpan", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::EventLog& log = memory::Log();
  if (Status answer = memory::SecurityLogAnswer()) return memory::Answered(answer);
  memory::Order();
  if (log.order.empty()) return memory::Answered(kErrorNoMoreItems);
  // The first record and the last, each read.
  memory::ReadOne();
  memory::ReadOne();
  *oldest = log.firstNumber;
  *newest = log.firstNumber + log.order.size() - 1;
  return kErrorSuccess;
}

namespace memory {
namespace {

// The record numbered number, or false when the log holds none so.
bool PositionOf(std::uint64_t number, std::size_t* position) {
  const EventLog& log = Log();
  if (number < log.firstNumber || number - log.firstNumber >= log.order.size()) return false;
  *position = static_cast<std::size_t>(number - log.firstNumber);
  return true;
}

}  // namespace
}  // namespace memory

Status SecurityRecordTime(std::uint64_t number, std::uint64_t* time) {
  *time = 0;
  memory::Call call{"SecurityRecordTime", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::EventLog& log = memory::Log();
  if (Status answer = memory::SecurityLogAnswer()) return memory::Answered(answer);
  memory::Order();
  std::size_t position = 0;
  if (!memory::PositionOf(number, &position)) {
    return memory::Answered(kErrorNotFound);
  }
  memory::ReadOne();
  *time = log.times[position];
  return kErrorSuccess;
}

Status ReadSecurityRecords(std::uint64_t number, LogonEventVisitor visit, void* context) {
  // arg1: how many records were handed over before the visitor stopped.
  memory::Call call{"ReadSecurityRecords", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::size_t index = W().calls.size() - 1;
  memory::EventLog& log = memory::Log();
  if (Status answer = memory::SecurityLogAnswer()) return memory::Answered(answer);
  memory::Order();
  std::size_t position = 0;
  if (!memory::PositionOf(number, &position)) return memory::Answered(kErrorNotFound);
  for (; position < log.order.size(); ++position) {
    LogonEvent out;
    // What the query lets through: 4624 and 4625 of logon type 2 or 11.
    if (log.order[position] == memory::kFiller) continue;
    {
      const memory::LoggedEvent& event = log.events[log.order[position]];
      if ((event.eventId != 4624 && event.eventId != 4625) ||
          (event.logonType != 2 && event.logonType != 11)) {
        continue;
      }
      out.time = event.time;
      out.eventId = event.eventId;
      out.logonType = event.logonType;
      out.status = event.status;
      out.subStatus = event.subStatus;
      if (!memory::Assign(event.processName, &out.processName) ||
          !memory::Assign(event.logonProcessName, &out.logonProcessName) ||
          !memory::Assign(event.targetUserSid, &out.targetUserSid) ||
          !memory::Assign(event.targetUserName, &out.targetUserName) ||
          !memory::Assign(event.targetDomainName, &out.targetDomainName)) {
        return kErrorOutOfMemory;
      }
    }
    memory::ReadOne();
    ++W().calls[index].arg1;
    if (!visit(context, out)) break;
  }
  return kErrorSuccess;
}

std::uint64_t TickCount() { return memory::Log().ticks; }

Status ReadStartEvents(StartEventVisitor visit, void* context) {
  memory::Call call{"ReadStartEvents", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::EventLog& log = memory::Log();
  if (log.systemAnswer != kErrorSuccess) {
    W().calls.back().result = log.systemAnswer;
    return log.systemAnswer;
  }
  // What the query lets through, newest first.
  std::vector<const memory::SystemEvent*> matching;
  for (const auto& event : log.systemEvents) {
    if ((event.provider == u"Microsoft-Windows-Kernel-General" && event.eventId == 12) ||
        (event.provider == u"Microsoft-Windows-Kernel-Boot" && event.eventId == 27)) {
      matching.push_back(&event);
    }
  }
  std::reverse(matching.begin(), matching.end());
  std::stable_sort(matching.begin(), matching.end(),
                   [](const auto* a, const auto* b) { return a->time > b->time; });
  for (const memory::SystemEvent* event : matching) {
    StartEvent out;
    out.time = event->time;
    out.eventId = event->eventId;
    out.bootType = event->bootType;
    if (!visit(context, out)) break;
  }
  return kErrorSuccess;
}

std::uint64_t BootTime() {
  W().calls.push_back(memory::Call{"BootTime", 0, {}, 0, 0, {}, 0});
  return memory::Log().bootTime;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Application log's record of each switch, and the audit policy.

namespace platform::memory {
namespace {

struct SwitchRecordState {
  std::vector<ReportedEvent> events;
  std::u16string runningAccount = u"TESTPC\\admin";
  // Until a test signs somebody in, the session cannot be asked.
  Status sessionAnswer = kErrorFileNotFound;
  std::u16string sessionUser;
  std::u16string sessionDomain;
  Status auditAnswer = kErrorSuccess;
  bool failuresAudited = true;
};

SwitchRecordState& RecordState() {
  static SwitchRecordState state;
  return state;
}

}  // namespace

void ResetSwitchRecord() { RecordState() = SwitchRecordState(); }
const std::vector<ReportedEvent>& ReportedEvents() { return RecordState().events; }
void SetRunningAccount(const std::u16string& name) { RecordState().runningAccount = name; }
void SetSessionUser(const std::u16string& user, const std::u16string& domain) {
  RecordState().sessionAnswer = kErrorSuccess;
  RecordState().sessionUser = user;
  RecordState().sessionDomain = domain;
}
void SetFailureAuditing(Status answer, bool audited) {
  RecordState().auditAnswer = answer;
  RecordState().failuresAudited = audited;
}

}  // namespace platform::memory

namespace platform {

Status RunningAccountName(Buffer<char16_t>* name) {
  name->Clear();
  if (Status injected = memory::Record(Call{"RunningAccountName", 0, {}, 0, 0, {}, 0})) {
    return injected;
  }
  return name->Assign(memory::RecordState().runningAccount) ? kErrorSuccess : kErrorOutOfMemory;
}

Status SessionUser(Buffer<char16_t>* user, Buffer<char16_t>* domain) {
  user->Clear();
  domain->Clear();
  Call call{"SessionUser", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const memory::SwitchRecordState& state = memory::RecordState();
  if (state.sessionAnswer != kErrorSuccess) {
    W().calls.back().result = state.sessionAnswer;
    return state.sessionAnswer;
  }
  return user->Assign(state.sessionUser) && domain->Assign(state.sessionDomain)
             ? kErrorSuccess
             : kErrorOutOfMemory;
}

Status ReportSwitchEvent(std::uint16_t type, std::uint32_t eventId, const char16_t* const* strings,
                         std::uint16_t count) {
  memory::ReportedEvent event{type, eventId, {}, memory::W().clock};
  for (std::uint16_t i = 0; i < count; ++i) event.strings.emplace_back(strings[i]);
  Call call{"ReportSwitchEvent", 0, {}, type, eventId, {}, 0};
  // Only an event the log took is in it.
  if (Status injected = memory::Record(call)) return injected;
  memory::RecordState().events.push_back(event);
  return kErrorSuccess;
}

Status LogonFailuresAudited(bool* audited) {
  *audited = false;
  if (Status injected = memory::Record(Call{"LogonFailuresAudited", 0, {}, 0, 0, {}, 0})) {
    return injected;
  }
  Status answer = memory::RecordState().auditAnswer;
  if (answer == kErrorSuccess && memory::SecurityLogAnswer() == kErrorAccessDenied) {
    answer = kErrorPrivilegeNotHeld;
  }
  W().calls.back().result = answer;
  if (answer == kErrorSuccess) *audited = memory::RecordState().failuresAudited;
  return answer;
}

Status EnableSecurityPrivilege(bool* wasEnabled) {
  *wasEnabled = false;
  if (Status injected = memory::Record(Call{"EnableSecurityPrivilege", 0, {}, 0, 0, {}, 0})) {
    return injected;
  }
  if (!memory::Log().privilegeHeld) return memory::Answered(kErrorNotAllAssigned);
  *wasEnabled = memory::Log().privilegeEnabled;
  memory::Log().privilegeEnabled = true;
  return kErrorSuccess;
}

void DisableSecurityPrivilege() {
  W().calls.push_back(Call{"DisableSecurityPrivilege", 0, {}, 0, 0, {}, 0});
  memory::Log().privilegeEnabled = false;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Application log read back.

namespace platform::memory {
namespace {

Status& ApplicationLogAnswer() {
  static Status answer = kErrorSuccess;
  return answer;
}

}  // namespace

void ResetApplicationLog() { ApplicationLogAnswer() = kErrorSuccess; }
void SetApplicationLogAnswer(Status status) { ApplicationLogAnswer() = status; }
void AddReportedEvent(const ReportedEvent& event) { RecordState().events.push_back(event); }

}  // namespace platform::memory

namespace platform {

Status ReadNewestSwitchEvent(SwitchEvent* event) {
  *event = SwitchEvent{};
  Call call{"ReadNewestSwitchEvent", 0, {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  Status rc = memory::ApplicationLogAnswer();
  const auto& events = memory::RecordState().events;
  // What the query lets through (a switch made, on or off), newest first.
  const memory::ReportedEvent* found = nullptr;
  for (auto it = events.rbegin(); it != events.rend() && found == nullptr; ++it) {
    if (it->eventId == 1 || it->eventId == 2) found = &*it;
  }
  if (rc == kErrorSuccess && found == nullptr) rc = kErrorNoMoreItems;
  if (rc == kErrorSuccess) {
    const memory::ReportedEvent& newest = *found;
    event->time = newest.time;
    event->eventId = newest.eventId;
    // Strings past those given read as empty, as the log renders them.
    const auto string = [&](std::size_t i) {
      return i < newest.strings.size() ? std::u16string_view(newest.strings[i])
                                       : std::u16string_view();
    };
    if (!event->program.Assign(string(1)) || !event->runner.Assign(string(2)) ||
        !event->account.Assign(string(3))) {
      rc = kErrorOutOfMemory;
    }
  }
  memory::W().calls.back().result = rc;
  return rc;
}

}  // namespace platform
