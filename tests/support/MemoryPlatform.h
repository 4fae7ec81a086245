// An in-memory platform for native tests. It follows the Windows behaviour the
// core relies on: keys created with their parents, case-insensitive names,
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_ACCESS_DENIED on a
// read-only key, WOW64 redirection of HKLM\SOFTWARE for a 32-bit caller,
// code page 936 lead bytes. LSA calls answer with Win32 codes, as the real
// platform hands them on. Every call is recorded with its arguments.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::memory {

constexpr Key kHkeyCurrentUser = Key{0x80000001u};
constexpr Key kHkeyLocalMachine = kLocalMachine;

// The number of a handle of any kind, as calls record it.
template <typename Handle>
constexpr std::uintptr_t Raw(Handle handle) {
  return static_cast<std::uintptr_t>(handle);
}

struct Value {
  std::uint32_t type = 0;
  std::string data;
  // Every read of the value answers this until it is written or deleted
  // (a value of the wrong size, a damaged hive); 0 reads it.
  Status readError = 0;
};

struct Call {
  std::string op;             // platform function name, e.g. "RegSetValue"
  std::uintptr_t key = 0;     // the key, policy or token handle; 0 when not relevant
  std::string name;           // sub-key, value name or variable name
  std::uint32_t arg1 = 0;     // options / type / access, by op
  std::uint32_t arg2 = 0;     // access / size, by op
  std::string data;           // value bytes
  Status result = 0;
  bool nullData = false;      // RegSetValue was given a null data pointer
};
std::string Describe(const Call& call);

// Forget every key, value, secret, variable, failure and recorded call.
void Reset();

// Set up the world a test needs.
void SetValue(Key root, const std::string& path, const std::string& name,
              std::uint32_t type, const std::string& data);
void SetKeyReadOnly(Key root, const std::string& path);
// A value that is there but cannot be read: every read answers error until
// the value is written again or deleted.
void SetValueUnreadable(Key root, const std::string& path, const std::string& name,
                        Status error);
void SetEnvVar(const std::string& name, const std::string& value);
// The caller is a 32-bit process on 64-bit Windows (default true).
void SetWow64Process(bool wow64);
// An account LogonUser knows. Once any is added, LogonUser answers
// ERROR_LOGON_FAILURE for a name or password that matches none; before,
// it answers SetLogonAnswer's status for every name, as a stub does.
void AddAccount(const std::string& domain, const std::string& user,
                const std::u16string& password);
void SetLogonAnswer(Status status);
// GetComputerNameExW's answer (default "TESTPC").
void SetComputerName(const std::u16string& name);
// This computer is a cluster node whose virtual server is name: the plain
// NetBIOS name answers it, the physical one stays SetComputerName's.
void SetClusterName(const std::u16string& name);
// GetUserDefaultUILanguage's answer (default 0x0409, English).
void SetUiLanguage(std::uint16_t language);
void SetSecret(const std::u16string& name, const std::u16string& data);
// Every call of one platform function (as Call::op names it) fails with
// error.
void FailEvery(const std::string& op, Status error);
// The index-th (0-based) call that returns a Status fails with error.
void FailCall(std::size_t index, Status error);
// Every text conversion (WideToAnsi, AnsiToWide) fails with error, e.g.
// kErrorOutOfMemory; kErrorSuccess lets them work again.
void FailConversions(Status error);

// Read back what landed, by physical path (no redirection).
std::optional<Value> GetValue(Key root, const std::string& path,
                              const std::string& name);
std::vector<std::string> ValueNames(Key root, const std::string& path);
// Every value of a key under HKEY_LOCAL_MACHINE, name -> stored bytes.
using Values = std::map<std::string, std::string>;
Values ValuesOf(const std::string& path);
bool KeyExists(Key root, const std::string& path);
std::optional<std::u16string> GetSecret(const std::u16string& name);

const std::vector<Call>& Calls();
// How many calls of this operation were made.
std::size_t CountOf(const std::string& op);
// Only the registry and LSA calls, in order.
std::vector<Call> StoreCalls();
// Whether a call wrote, or tried a logon (which counts towards a lockout);
// asking whether the secret exists is neither.
bool AnyWrite();
std::size_t OpenKeyCount();
std::size_t OpenLsaCount();
std::size_t OpenTokenCount();
// Copies of a secret that LsaRetrieveSecret handed out and that never went
// through WipeSecret (which records each as a call "WipeSecret", arg1 1 when
// the buffer was such a copy).
std::size_t UnwipedSecretCopies();

// ---------------------------------------------------------------------------
// Faults over a range of calls, and a look at every instant.

// Every call that returns a Status, from the index-th (0-based) on, fails
// with error; only calls of op when op is given. "Every call from k on" is
// what a process killed after call k-1 leaves.
void FailFrom(std::size_t index, Status error, const std::string& op = "");
// look runs before every call that returns a Status, so it sees the world
// as each earlier call left it (call it once more at the end for the last).
void OnEveryCall(std::function<void()> look);
// How many calls that return a Status were made since Reset.
std::size_t FallibleCallCount();

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// The Security log, as read by record number.

namespace platform::memory {

// One event of the log (any id, logon type or process).
struct LoggedEvent {
  std::uint64_t time = 0;  // FILETIME
  std::uint32_t eventId = 4624;
  std::uint32_t logonType = 2;
  std::u16string processName = u"C:\\Windows\\System32\\winlogon.exe";
  std::u16string logonProcessName = u"User32 ";  // padded, as the log holds it
  std::u16string targetUserSid = u"S-1-5-21-1-2-3-1001";
  std::u16string targetUserName;
  std::u16string targetDomainName;
  std::uint32_t status = 0;
  std::uint32_t subStatus = 0;
};
// Adds an event; events of the same time count as newer the later added.
void AddLoggedEvent(const LoggedEvent& event);
// BootTime's answer (default 0): the clock's now less the time since start.
void SetBootTime(std::uint64_t fileTime);
// What every read of the Security log answers instead of its records (e.g.
// kErrorAccessDenied, or kErrorCallNotImplemented for a system without the
// event log API).
void SetEventLogAnswer(Status status);
// Records that are no logon (say 4672, special privileges), count of them
// created from first, step apart; the added events fall among them by
// their times. Each record read costs msPerRecord of TickCount.
struct FillerRecords {
  std::uint64_t count = 0;
  std::uint64_t first = 0;  // FILETIME
  std::uint64_t step = 0;
  std::uint64_t msPerRecord = 0;
};
// The log's records are numbered from firstNumber (older ones were dropped).
void FillSecurityLog(const FillerRecords& filler, std::uint64_t firstNumber = 1);
// How many records the reads of the Security log read since Reset (the
// start-up's query reads only those it lets through).
std::uint64_t SecurityRecordsRead();
// A hardened machine (default false): the Security log and the audit
// policy refuse a token whose SeSecurityPrivilege is not enabled.
void SetSecurityPrivilegeNeeded(bool needed);
// Whether the token holds the privilege (default true: an administrator's),
// and whether it is enabled (default false).
void SetSecurityPrivilegeHeld(bool held);
void SetSecurityPrivilegeEnabled(bool enabled);
bool SecurityPrivilegeEnabled();
// The answer every read of the Security log gets now.
Status SecurityLogAnswer();

// One record of the System log, as ReadStartEvents reads it: only event 12
// of Kernel-General and event 27 of Kernel-Boot pass its query.
struct SystemEvent {
  std::uint64_t time = 0;  // FILETIME
  std::u16string provider = u"Microsoft-Windows-Kernel-General";
  std::uint32_t eventId = 12;
  std::uint32_t bootType = kNoBootType;
};
// Adds a record; records of the same time count as newer the later added.
void AddSystemEvent(const SystemEvent& event);
// What ReadStartEvents answers instead of the records.
void SetSystemLogAnswer(Status status);

// What "velmora-cli status" reads beyond the ANSI values.

// The time every later write stamps on its key, as a FILETIME (default
// 2024-01-02T03:04:05Z).
void SetClock(std::uint64_t fileTime);
// SystemBuildNumber's answer (default 26100, Windows 11 24H2).
void SetSystemBuildNumber(std::uint32_t build);
// The ANSI code page the A calls read in (default 936). Under any other,
// every non-ASCII character of a string value reads as "?", as a Chinese
// name does under code page 1252; the W calls read it exactly. Under 65001
// (UTF-8 as the ANSI code page) the conversions are UTF-8, held to
// WideCharToMultiByte's rules for the flags and code page they are named.
void SetAnsiCodePage(std::uint32_t codePage);
// A local account NetUserGetInfo knows: its password's age and its UF_*
// flags. An account not set answers NERR_UserNotFound.
void SetLocalUser(const std::string& user, std::uint32_t passwordAgeSeconds,
                  std::uint32_t flags);
// NetUserModalsGet's maximum password age (default 42 days).
void SetMaxPasswordAge(std::uint32_t seconds);

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// The local accounts' records, groups and user rights, as status reads them.

namespace platform::memory {

// What NetUserGetInfo level 4 answers for an account, and its groups.
struct LocalAccount {
  std::uint32_t flags = 0x0201;  // UF_SCRIPT | UF_NORMAL_ACCOUNT
  std::uint32_t accountExpires = kTimeqForever;
  std::uint32_t passwordExpired = 0;
  std::u16string sid = u"S-1-5-21-1-2-3-1001";
  std::uint32_t primaryGroupId = 513;
  // Local groups it is a member of itself, by name.
  std::vector<std::u16string> groups;
};
// An account not set answers NERR_UserNotFound.
void SetLocalAccount(const std::string& user, const LocalAccount& account);
// A local group of this computer, and its members by SID besides the
// accounts that name it among their groups (well-known groups, as Users
// holds INTERACTIVE, or the account domain's "None").
void SetLocalGroup(const std::u16string& name, const std::u16string& sid,
                   const std::vector<std::u16string>& memberSids = {});
// A domain's local group: LookupAccountSidW names it, and
// NetLocalGroupGetMembers, which looks names up on this computer only, then
// answers for the local group of the same name, if any (NERR_GroupNotFound
// otherwise). A SID that is no group nor account names nothing (1332).
void SetDomainGroup(const std::u16string& name, const std::u16string& sid);
// The rights assigned to a SID itself; a SID never set holds none.
void SetAccountRights(const std::u16string& sid, const std::vector<std::u16string>& rights);

// What --new-password changes, read back: an account's record (flags, SID)
// as NetUserGetInfo would give it, the password LogonUser takes for it in
// this computer's name, and whether a local group (by SID) holds a member.
// NetUserSetInfo, NetUserAdd and NetLocalGroupAddMembers keep the record,
// LogonUser's account, NetUserGetInfo level 1 and the groups as one account.
std::optional<LocalAccount> GetLocalAccount(const std::string& user);
std::optional<std::u16string> LocalPassword(const std::string& user);
bool InLocalGroup(const std::u16string& groupSid, const std::u16string& memberSid);
// Where RandomBytes takes its bytes (default: a fixed pseudo-random
// sequence, new at each Reset). Its record never holds them.
void SetRandomSource(std::function<void(unsigned char* data, std::size_t size)> source);

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// One switch at a time: the lock TakeSwitchLock takes (in a private
// namespace, or by its global name), with a second holder.

namespace platform::memory {

// Processes by number: the calls are this process's unless AsProcess says
// otherwise. kElsewhere is the other process of the helpers below.
constexpr int kThisProcess = 1;
constexpr int kElsewhere = 2;
// Mandatory integrity levels (the RIDs of their label SIDs).
constexpr std::uint32_t kIntegrityMedium = 0x2000;
constexpr std::uint32_t kIntegrityHigh = 0x3000;
constexpr std::uint32_t kIntegritySystem = 0x4000;
// The platform calls calls makes are made by process (a switch of another
// program, say, through the same TakeSwitchLock).
void AsProcess(int process, const std::function<void()>& calls);
// process ends: every handle it holds is closed, a namespace it made goes,
// a mutex it held is abandoned.
void EndProcess(int process);
// process's integrity level (High unless set: an elevated program).
void SetProcessIntegrity(int process, std::uint32_t level);
// Whether process's token holds the Administrators SID (true unless set; a
// standard user's does not).
void SetProcessAdministrator(int process, bool administrator);
// Whether AddIntegrityLabelToBoundaryDescriptor exists (default true).
void SetIntegrityLabels(bool present);
// process makes a namespace for the lock's boundary with this label (0:
// none, as a boundary without one), as a squatter would.
void SquatLockNamespace(int process, std::uint32_t label);
// The process that holds the lock now (the maker of the High-labelled
// namespace, or the global mutex's holder), 0 when none does.
int SwitchLockHolder();
// Namespaces that stand now.
std::size_t LiveLockNamespaces();

// Another process takes the lock (true) or ends (false): an elevated
// switch, the maker of the namespace (the holder of the global mutex where
// there are no namespaces).
void HoldSwitchLockElsewhere(bool held);
// Whether anybody holds the lock now: another process, or a taker of this
// one that has not let go.
bool SwitchLockHeld();
// Stands for each wait when TakeSwitchLock finds the lock held (each pause
// between two tries, the wait for the global mutex): the window answers its
// messages then, another holder may let go. A pause moves TickCount on by
// its length.
void OnSwitchLockWait(std::function<void()> wait);
// Whether the system has private namespaces (default true; false answers
// as Wine 8 does).
void SetPrivateNamespaces(bool present);
// What the last lock made or opened was: the namespace's alias "Velmora",
// or the mutex's name; "" before any.
std::string SwitchLockName();
// Boundaries, namespaces and mutexes of the lock not yet let go.
std::size_t OpenLockHandleCount();

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// The Application log's record of each switch, and the audit policy.

namespace platform::memory {

// One event ReportSwitchEvent wrote: its type, id and strings.
struct ReportedEvent {
  std::uint16_t type = 0;
  std::uint32_t eventId = 0;
  std::vector<std::u16string> strings;
  std::uint64_t time = 0;  // the clock (SetClock) when the log took it
};
// The events the log took, oldest first (a refused one is not among them).
const std::vector<ReportedEvent>& ReportedEvents();
// RunningAccountName's answer (default "TESTPC\admin").
void SetRunningAccount(const std::u16string& name);
// The user signed in to the session, as WTSQuerySessionInformationW names
// it (an empty name: nobody). Until this is called, SessionUser fails.
void SetSessionUser(const std::u16string& user, const std::u16string& domain);
// LogonFailuresAudited's answer: a Win32 error, or success with audited
// (default: success, failures audited).
void SetFailureAuditing(Status answer, bool audited);

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// What the logon check was given.

namespace platform::memory {

// The password of every LogonUser call since Reset, in order (kept apart
// from the calls' records, which never hold one).
const std::vector<std::u16string>& LogonPasswords();

}  // namespace platform::memory

// ---------------------------------------------------------------------------
// The Application log read back: ReadNewestSwitchEvent answers with the
// newest of ReportedEvents, as Windows' query of the source would.

namespace platform::memory {

// What ReadNewestSwitchEvent answers instead of the events (e.g.
// kErrorCallNotImplemented, as Wine 8's stub of EvtQuery).
void SetApplicationLogAnswer(Status status);
// An event in the log from before this run: another program's switch, or
// an older one of this.
void AddReportedEvent(const ReportedEvent& event);

}  // namespace platform::memory
