// The thin platform layer: the only place that calls the operating system.
// The shipped programs link the Win32*.cpp files (the window only those it
// calls); tests link the in-memory double of tests/support. Grouped by
// subject: status codes, the registry, texts, the machine and session, LSA
// and logons, local accounts, the event logs, the process and its lock.
#pragma once

#include "platform/Buffer.h"
#include "platform/Unique.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// ---------------------------------------------------------------------------
// Status codes and handles

// A Win32 error code (ERROR_*), for every call: the LSA calls turn their
// NTSTATUS into one here, so the layers above compare one kind of code.
using Status = std::uint32_t;
// Handle types of their own, so that one cannot be passed for another.
// An opened registry key or one of the predefined roots (0x80000000 + n).
enum class Key : std::uintptr_t {};
// An opened LSA policy.
enum class LsaHandle : std::uintptr_t {};
// A logon token from LogonUserW.
enum class Token : std::uintptr_t {};

// Win32 error codes (ERROR_*, and the Net calls' NERR_*), in the order of their numbers.
constexpr Status kErrorSuccess = 0;
constexpr Status kErrorFileNotFound = 2;
constexpr Status kErrorPathNotFound = 3;
constexpr Status kErrorAccessDenied = 5;
constexpr Status kErrorOutOfMemory = 14;
constexpr Status kErrorInvalidParameter = 87;
constexpr Status kErrorCallNotImplemented = 120;
constexpr Status kErrorModNotFound = 126;
constexpr Status kErrorProcNotFound = 127;
constexpr Status kErrorBadPathname = 161;
constexpr Status kErrorAlreadyExists = 183;
constexpr Status kErrorMoreData = 234;
constexpr Status kErrorNoMoreItems = 259;
constexpr Status kErrorNoUnicodeTranslation = 1113;
constexpr Status kErrorOldWinVersion = 1150;
constexpr Status kErrorNotFound = 1168;
constexpr Status kErrorNotAllAssigned = 1300;
constexpr Status kErrorPrivilegeNotHeld = 1314;
constexpr Status kErrorLogonFailure = 1326;
constexpr Status kErrorAccountRestriction = 1327;
constexpr Status kErrorPasswordExpired = 1330;
constexpr Status kErrorAccountDisabled = 1331;
constexpr Status kErrorNoneMapped = 1332;
constexpr Status kErrorNoSuchAlias = 1376;
constexpr Status kErrorMemberInAlias = 1378;
constexpr Status kErrorLogonTypeNotGranted = 1385;
constexpr Status kErrorTimeout = 1460;
constexpr Status kErrorAccountExpired = 1793;
constexpr Status kErrorPasswordMustChange = 1907;
constexpr Status kErrorAccountLockedOut = 1909;
constexpr Status kNerrUserNotFound = 2221;
constexpr Status kNerrUserExists = 2224;
constexpr Status kNerrPasswordTooShort = 2245;  // also: fails the complexity rules

// The system lacks the call: its DLL, its export, or (Wine) its body.
constexpr bool ApiMissing(Status status) {
  return status == kErrorCallNotImplemented || status == kErrorModNotFound ||
         status == kErrorProcNotFound;
}

// ---------------------------------------------------------------------------
// The registry

// HKEY_LOCAL_MACHINE, the one predefined root the programs open.
constexpr Key kLocalMachine = Key{0x80000002u};

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;
constexpr std::uint32_t kRegOptionNonVolatile = 0;
constexpr std::uint32_t kKeyWrite = 0x20006;
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKeyWow64_64Key = 0x0100;

// Registry, ANSI forms. Arguments mirror RegCreateKeyExA and friends; the
// reserved, class, security and disposition arguments are always 0/null.
Status CreateKey(Key root, const char* subKey, std::uint32_t options,
                    std::uint32_t access, Key* out);
Status OpenKey(Key root, const char* subKey, std::uint32_t access, Key* out);
Status SetValue(Key key, const char* valueName, std::uint32_t type,
                   const unsigned char* data, std::uint32_t size);
Status DeleteValue(Key key, const char* valueName);
// RegQueryValueExA: the value's type and exactly its stored bytes.
Status QueryValue(Key key, const char* valueName, std::uint32_t* type, Buffer<char>* data);
void CloseKey(Key key);

// RegQueryValueExW on a key opened with the view wanted: the value's type
// and its data as UTF-16 units, exactly as stored (a REG_SZ keeps its NUL,
// a REG_MULTI_SZ its inner ones; an odd last byte is dropped).
Status QueryValueW(Key key, const char16_t* valueName, std::uint32_t* type,
                   Buffer<char16_t>* data);
// RegQueryInfoKeyW: the number of values right under the key, and its last
// write time as a FILETIME (100 ns units since 1601-01-01 UTC).
Status QueryKeyInfo(Key key, std::uint32_t* valueCount, std::uint64_t* lastWriteTime);

// RegQueryValueExW asked for the type and size alone: whether a value is
// there, without its data entering this process.
Status QueryValueSize(Key key, const char16_t* valueName, std::uint32_t* type,
                      std::uint32_t* bytes);

// Whether an opened key, or a key below it at most depth levels down, holds
// a value (RegQueryInfoKeyW, RegEnumKeyExW and RegOpenKeyExW, in the 64-bit
// view): keys that hold only empty keys hold nothing.
Status AnyValueBelow(Key key, std::uint32_t depth, bool* found);

// Owner of an opened key.
struct KeyCloser {
  void operator()(Key key) const { CloseKey(key); }
};
using UniqueKey = Unique<Key, KeyCloser>;

// ---------------------------------------------------------------------------
// Texts: conversions and comparisons as Windows makes them

// Locale: case-insensitive comparison of ANSI texts in the user's default
// locale, and the lead-byte test of the ANSI code page.
bool AnsiEqualNoCase(std::string_view a, std::string_view b);
bool IsAnsiLeadByte(unsigned char byte);

// Text conversion at the boundary between UTF-16 and the ANSI code page.
// WideToAnsi gives kErrorNoUnicodeTranslation rather than substitute a
// character the code page lacks. On any failure the output is empty.
Status WideToAnsi(std::u16string_view wide, Buffer<char>* ansi);
Status AnsiToWide(std::string_view ansi, Buffer<char16_t>* wide);

// Bytes read from standard input to UTF-16, in the console's input code page
// (GetConsoleCP), else the ANSI code page. A byte sequence the code page does
// not define gives kErrorNoUnicodeTranslation rather than a substitute.
Status InputBytesToWide(std::string_view bytes, Buffer<char16_t>* wide);
// FormatMessageW: Windows' own text for a Win32 error code in the given
// language (0 for the system's choice), without its line end.
Status SystemMessage(Status error, std::uint16_t language, Buffer<char16_t>* text);

// MultiByteToWideChar(CP_UTF8, flags). With kMbErrInvalidChars, bytes that
// are not UTF-8 (a cut or stray byte, an overlong form, a surrogate, beyond
// U+10FFFF) give kErrorNoUnicodeTranslation; without it, U+FFFD stands for
// them. NUL is a character like any other. On any failure the output is empty.
constexpr std::uint32_t kMbErrInvalidChars = 0x08;
Status Utf8ToWide(std::string_view utf8, std::uint32_t flags, Buffer<char16_t>* wide);
// WideCharToMultiByte(CP_UTF8): an unpaired surrogate becomes U+FFFD.
Status WideToUtf8(std::u16string_view wide, Buffer<char>* utf8);

// CompareStringOrdinal ignoring case: account, computer and program names,
// CLSIDs and command words, without case across Unicode, as Windows
// compares account names (never by the locale, never ASCII alone).
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// ---------------------------------------------------------------------------
// The machine and the session

// GetEnvironmentVariableA: the size the value needs with its NUL, or 0 when
// unset; fills buffer when size is large enough.
std::uint32_t GetEnvVar(const char* name, char* buffer, std::uint32_t size);

// The user signed in to this process's session: WTSQuerySessionInformationW
// (WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION) for WTSUserName and
// WTSDomainName, wtsapi32 loaded from the system folder for the call. An
// elevated program may run as another account (Administrator protection's
// "ADMIN_...", or whoever typed a password for it). The name is empty when
// nobody is signed in.
Status SessionUser(Buffer<char16_t>* user, Buffer<char16_t>* domain);

// GetUserDefaultUILanguage: the language id of the user's UI (0x0804 for
// Simplified Chinese).
std::uint16_t UserUiLanguage();

// GetComputerNameExW in one of its NetBIOS formats (COMPUTER_NAME_FORMAT's
// numbers). On a cluster node the plain one is the virtual server's name;
// local accounts live under the physical one.
enum class ComputerNameFormat : std::uint32_t { NetBios = 0, PhysicalNetBios = 4 };
Status ComputerName(ComputerNameFormat format, Buffer<char16_t>* name);

// GetSystemTimeAsFileTime: now, as a FILETIME (UTC).
std::uint64_t CurrentTime();
// The system's build number (RtlGetVersion's, which no compatibility
// setting shims), e.g. 26100 for Windows 11 24H2; 0 when it cannot be read.
std::uint32_t SystemBuildNumber();

// Milliseconds since the system started (GetTickCount64): what time limits
// count in, unmoved by a step of the clock.
std::uint64_t TickCount();

// When the system last started by the clock of now: the current time less
// the time since start (GetTickCount64), as a FILETIME. A step of the clock
// since then moves it, and a Fast Startup does not restart the count.
std::uint64_t BootTime();

// ---------------------------------------------------------------------------
// LSA private data and logons

constexpr std::uint32_t kPolicyCreateSecret = 0x00000020;

constexpr std::uint32_t kPolicyGetPrivateInformation = 0x00000004;

// LSA private data (LsaOpenPolicy, LsaStorePrivateData, LsaClose).
Status LsaOpen(std::uint32_t access, LsaHandle* out);
Status LsaStoreSecret(LsaHandle policy, std::u16string_view name, std::u16string_view data);
// LsaStorePrivateData with no data, which deletes the secret.
Status LsaDeleteSecret(LsaHandle policy, std::u16string_view name);
void LsaCloseHandle(LsaHandle policy);

// LogonUserW(user, domain, password, LOGON32_LOGON_INTERACTIVE,
// LOGON32_PROVIDER_DEFAULT); domain may be null (user@domain). Gives a
// Win32 error code.
Status LogOnUser(const char16_t* user, const char16_t* domain, const char16_t* password,
                 Token* out);
void CloseToken(Token token);

// LsaRetrievePrivateData, asked only whether the secret exists: its size in
// bytes. The data is wiped and freed here and never handed on.
Status LsaSecretSize(LsaHandle policy, std::u16string_view name, std::uint32_t* bytes);
// LsaRetrievePrivateData for the one logon that checks the secret: the LSA's
// copy is wiped and freed before this returns; the caller wipes its own.
Status LsaRetrieveSecret(LsaHandle policy, std::u16string_view name, Buffer<char16_t>* data);
// Overwrites a copy of a secret with SecureZeroMemory, which the compiler
// may not drop, and empties the buffer.
void WipeSecret(Buffer<char16_t>* copy);

// Owners of the handles above.
struct PolicyCloser {
  void operator()(LsaHandle policy) const { LsaCloseHandle(policy); }
};
struct TokenCloser {
  void operator()(Token token) const { CloseToken(token); }
};
using UniquePolicy = Unique<LsaHandle, PolicyCloser>;
using UniqueToken = Unique<Token, TokenCloser>;

// ---------------------------------------------------------------------------
// Local accounts: their records, password ages and user rights

// USER_MODALS_INFO_0's "no limit", and USER_INFO_1's UF_DONT_EXPIRE_PASSWD.
constexpr std::uint32_t kTimeqForever = 0xFFFFFFFFu;
constexpr std::uint32_t kUfDontExpirePasswd = 0x10000;

// NetUserGetInfo level 1 on this computer: seconds since the password was
// set, and the account's UF_* flags. Gives a Win32 or NERR_* code. These
// two load netapi32 from the system folder for the call; nothing imports it.
Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags);
// NetUserModalsGet level 0 on this computer: the longest a password lives,
// in seconds, or kTimeqForever.
Status MaxPasswordAge(std::uint32_t* seconds);

constexpr std::uint32_t kUfAccountDisable = 0x0002;
constexpr std::uint32_t kUfLockout = 0x0010;
constexpr std::uint32_t kPolicyLookupNames = 0x00000800;

// The fields of USER_INFO_4 that status reads.
struct LocalAccountRecord {
  std::uint32_t flags = 0;            // UF_*
  std::uint32_t accountExpires = 0;   // seconds since 1970-01-01 UTC, or kTimeqForever
  std::uint32_t passwordExpired = 0;  // nonzero: expired, or must change at next logon
  std::uint32_t primaryGroupId = 0;   // relative id of its primary global group
  Buffer<char16_t> sid;               // "S-1-5-21-...", as text
};

// NetUserGetInfo level 4 on this computer (netapi32 loaded for the call).
// Gives a Win32 or NERR_* code.
Status ReadLocalAccount(const char16_t* user, LocalAccountRecord* record);
// LsaEnumerateAccountsWithUserRight on a policy opened with
// kPolicyLookupNames | kPolicyViewLocalInformation: the SIDs that hold the
// right themselves, as text, each followed by a NUL. kErrorNoMoreItems when
// none does.
Status AccountsWithRight(LsaHandle policy, std::u16string_view right, Buffer<char16_t>* sids);
// The members of the local group with this SID, a group of this computer
// (LookupAccountSidW for its name, then NetLocalGroupGetMembers level 0,
// which finds a group by name on this computer only): their SIDs as text,
// each followed by a NUL. kErrorNoSuchAlias when the SID is no group of
// that kind, kErrorNoneMapped when it names nothing.
Status LocalGroupMemberSids(const char16_t* groupSid, Buffer<char16_t>* members);

constexpr std::uint32_t kPolicyViewLocalInformation = 0x00000001;

// What velmora-cli's --new-password changes of a local account (netapi32
// loaded from the system folder for each call, as above). Each gives a
// Win32 or NERR_* code.
constexpr std::uint32_t kUfScript = 0x0001;
constexpr std::uint32_t kUfNormalAccount = 0x0200;
// NetUserSetInfo level 1003 on this computer: the account's new password,
// as an administrator sets it (no old password asked).
Status SetLocalUserPassword(const char16_t* user, const char16_t* password);
// NetUserSetInfo level 1008: the account's UF_* flags, all of them.
Status SetLocalUserFlags(const char16_t* user, std::uint32_t flags);
// NetUserAdd level 1: a standard user (USER_PRIV_USER) with this password
// and these UF_* flags. kNerrUserExists when the name is taken.
Status AddLocalUser(const char16_t* user, const char16_t* password, std::uint32_t flags);
// NetLocalGroupAddMembers level 0: the account with memberSid (as text)
// joins the local group with groupSid, whose name LookupAccountSidW gives
// in the system's language. kErrorMemberInAlias when it already is one.
Status AddLocalGroupMember(const char16_t* groupSid, const char16_t* memberSid);

// BCryptGenRandom with the system's preferred generator (bcrypt loaded from
// the system folder for the call): size random bytes.
Status RandomBytes(unsigned char* data, std::size_t size);

// ---------------------------------------------------------------------------
// The event logs: the Security log's logons, the System log's starts, each switch's record

// The fields of one event 4624 (logged on) or 4625 (failed to log on) that
// status reads. Status and subStatus are the NTSTATUS of a failure; 0 for
// 4624, which has neither. Texts as the log holds them.
struct LogonEvent {
  std::uint64_t time = 0;  // FILETIME: 100 ns since 1601-01-01, UTC
  std::uint32_t eventId = 0;
  std::uint32_t logonType = 0;
  std::uint32_t status = 0;
  std::uint32_t subStatus = 0;
  Buffer<char16_t> processName;
  Buffer<char16_t> logonProcessName;  // "User32" for a logon at the console
  Buffer<char16_t> targetUserSid;  // "S-1-5-21-...", as text
  Buffer<char16_t> targetUserName;
  Buffer<char16_t> targetDomainName;
};

// The Security log by record number (its EventRecordID: one more for each
// record written, never reused; the oldest go when the log is full), so a
// search costs reads of a few records, not of the whole log. Each needs the
// right to read the Security log (kErrorAccessDenied otherwise);
// kErrorCallNotImplemented, kErrorModNotFound or kErrorProcNotFound: the
// system has no event log API.
using LogonEventVisitor = bool (*)(void* context, const LogonEvent& event);

// The numbers of the oldest and the newest record; kErrorNoMoreItems when
// the log holds none.
Status SecurityLogSpan(std::uint64_t* oldest, std::uint64_t* newest);
// When one record was created, read alone; kErrorNotFound when the log no
// longer holds it.
Status SecurityRecordTime(std::uint64_t number, std::uint64_t* time);
// The start-up's logons from record number on, oldest first, as one query
// that the log filters (LogonEventQuery.h: events 4624 and 4625 of logon
// type 2 or 11): visit gets each until it answers false or they end.
Status ReadSecurityRecords(std::uint64_t number, LogonEventVisitor visit, void* context);
// SeSecurityPrivilege enabled in this process's token (AdjustTokenPrivileges),
// and whether it was enabled before; kErrorNotAllAssigned when the token
// does not hold it. A hardened machine may let administrators read the
// Security log and the audit policy only with it; each use may be audited
// (event 4673), so it is enabled only after a refusal.
Status EnableSecurityPrivilege(bool* wasEnabled);
// Disabled again.
void DisableSecurityPrivilege();

// A record of the System log that the system started: event 12 of
// Microsoft-Windows-Kernel-General ("The operating system started"), or
// event 27 of Microsoft-Windows-Kernel-Boot ("The boot type was ...": 0 a
// full start, 1 a hybrid boot, which is a Fast Startup, 2 a resume from
// hibernation). Time on the log's clock, the same as the logon events'.
constexpr std::uint32_t kNoBootType = 0xFFFFFFFFu;
struct StartEvent {
  std::uint64_t time = 0;  // FILETIME
  std::uint32_t eventId = 0;
  std::uint32_t bootType = kNoBootType;  // event 27's, when it carries one
};
// Those records, newest first.
using StartEventVisitor = bool (*)(void* context, const StartEvent& event);
Status ReadStartEvents(StartEventVisitor visit, void* context);

// EVENTLOG_ERROR_TYPE and EVENTLOG_INFORMATION_TYPE.
constexpr std::uint16_t kEventError = 0x0001;
constexpr std::uint16_t kEventInformation = 0x0004;

// The account this process runs as: "DOMAIN\name" from its token's user
// (LookupAccountSidW), or that SID as text when it has no name.
Status RunningAccountName(Buffer<char16_t>* name);
// One event in the Application log under the source "Velmora" (ReportEventW,
// with the process's user SID), its strings as the insertion strings. First
// the source is registered to this program's message table, which shows
// the first string as the whole text, unless it already is: the key
// HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Velmora with
// EventMessageFile (this program's path) and TypesSupported. A refused
// registration does not stop the event.
Status ReportSwitchEvent(std::uint16_t type, std::uint32_t eventId, const char16_t* const* strings,
                         std::uint16_t count);

// AuditQuerySystemPolicy for the Logon subcategory
// ({0CCE9215-69AE-11D9-BED3-505054503030}): whether its failures are
// audited. Needs administrator rights (kErrorPrivilegeNotHeld or
// kErrorAccessDenied otherwise, or where it needs SeSecurityPrivilege).
Status LogonFailuresAudited(bool* audited);

// One event of the source "Velmora", with the strings status reads back
// (the second, third and fourth that ReportSwitchEvent was given).
struct SwitchEvent {
  std::uint64_t time = 0;  // FILETIME, when it was written
  std::uint32_t eventId = 0;
  Buffer<char16_t> program;
  Buffer<char16_t> runner;
  Buffer<char16_t> account;
};
// The newest such event of a switch made, on or off (EvtQuery on the
// Application log, newest first, loaded from the system folder), among the
// few newest the query gives (SwitchEventQuery.h); a failed attempt's
// record is never read. kErrorNoMoreItems when the log holds none; kErrorCallNotImplemented, kErrorModNotFound or kErrorProcNotFound:
// the system has no event log reader.
Status ReadNewestSwitchEvent(SwitchEvent* event);

// ---------------------------------------------------------------------------
// The process: where its DLLs come from, and one switch at a time

// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) where the system
// has it (Windows 7 without its update has not): every DLL loaded after this
// comes from the system folder, none from beside the program or the current
// folder. False when it could not be set.
bool LoadDllsFromSystemFolderOnly();

// The machine-wide lock that one switch on or off holds from its first
// write to its last: a private namespace that only elevated administrators
// (and SYSTEM) can make, held by making it and let go by destroying it, or
// the mutex "Global\Velmora.Switch" where the system has no private
// namespaces.
enum class LockBoundary : std::uintptr_t {};
enum class LockNamespace : std::uintptr_t {};
enum class LockMutex : std::uintptr_t {};
struct SwitchLock {
  LockNamespace space{};  // none on the fallback
  LockMutex mutex{};      // the fallback's only
};
inline bool operator==(const SwitchLock& a, const SwitchLock& b) {
  return a.space == b.space && a.mutex == b.mutex;
}
inline bool operator!=(const SwitchLock& a, const SwitchLock& b) { return !(a == b); }
// Waits at most timeoutMs for any other holder, in this or another process,
// to let go or end; kErrorTimeout when none did, and the system's answer
// when it refuses the lock (kErrorAccessDenied to a standard user or an
// unelevated program). (SwitchLock.cpp: where the lock lives follows from
// the system's answers to the calls below.)
Status TakeSwitchLock(std::uint32_t timeoutMs, SwitchLock* out);
void ReleaseSwitchLock(SwitchLock lock);
struct SwitchLockReleaser {
  void operator()(SwitchLock lock) const { ReleaseSwitchLock(lock); }
};
using UniqueSwitchLock = Unique<SwitchLock, SwitchLockReleaser>;

// CreateBoundaryDescriptorW(name) and, once that worked,
// AddSIDToBoundaryDescriptor with the Administrators SID. kErrorModNotFound,
// kErrorProcNotFound or kErrorCallNotImplemented: the system has no private
// namespaces.
Status CreateAdministratorsBoundary(const char16_t* name, LockBoundary* out);
void DeleteBoundary(LockBoundary boundary);
// AddIntegrityLabelToBoundaryDescriptor with the High mandatory label, looked
// up at run time (Wine 8 has none; imported, it would stop both programs
// from starting there): only a process of High integrity or above can then
// make the namespace. The call may move the descriptor.
Status AddHighIntegrityLabel(LockBoundary* boundary);
// CreatePrivateNamespaceW with the lock's security (administrators and
// SYSTEM only, the High mandatory label); kErrorAlreadyExists while one of
// this boundary and alias stands, kErrorAccessDenied to a caller outside
// the boundary.
Status CreateLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out);
// ClosePrivateNamespace with PRIVATE_NAMESPACE_FLAG_DESTROY, by its maker.
void DestroyLockNamespace(LockNamespace space);
// CreateMutexW with the lock's security, not owned; the one a holder of a
// higher integrity level made is opened for waiting only.
Status OpenLockMutex(const char16_t* name, LockMutex* out);
// Waits through the HandleWait set below: kErrorSuccess once it is ours
// (also when its holder ended without letting go), kErrorTimeout.
Status WaitForLockMutex(LockMutex mutex, std::uint32_t timeoutMs);
// ReleaseMutex.
void ReleaseLockMutex(LockMutex mutex);
// milliseconds between two tries of TakeSwitchLock, through the HandleWait
// set below (a window goes on answering meanwhile).
void PauseBeforeRetry(std::uint32_t milliseconds);
void CloseLockMutex(LockMutex mutex);
struct BoundaryDeleter {
  void operator()(LockBoundary boundary) const { DeleteBoundary(boundary); }
};
struct LockMutexCloser {
  void operator()(LockMutex mutex) const { CloseLockMutex(mutex); }
};
using UniqueBoundary = Unique<LockBoundary, BoundaryDeleter>;
using UniqueLockMutex = Unique<LockMutex, LockMutexCloser>;

// How TakeSwitchLock waits on this process's threads: handle is the lock's
// HANDLE (its pause between tries waits on the process itself, which never
// ends meanwhile), milliseconds the most to wait; the answer is WaitForSingleObject's
// (WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED). A window
// program sets one that keeps its window answering; null waits plainly.
using HandleWait = std::uint32_t (*)(void* handle, std::uint32_t milliseconds);
void SetHandleWait(HandleWait wait);

}  // namespace platform
