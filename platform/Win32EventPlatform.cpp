// The real platform's record of each switch: one event in the Application
// log, written by both programs, with the account that ran the switch.
#include "Platform.h"

#include "platform/Unique.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace platform {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = Unique<HANDLE, HandleCloser>;

struct EventSourceCloser {
  void operator()(HANDLE source) const { ::DeregisterEventSource(source); }
};
using UniqueEventSource = Unique<HANDLE, EventSourceCloser>;

struct RegKeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using UniqueRegKey = Unique<HKEY, RegKeyCloser>;

constexpr wchar_t kSource[] = L"Velmora";
constexpr wchar_t kSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Velmora";
// Information, warning and error events.
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE |
                                  EVENTLOG_INFORMATION_TYPE;

// The token's user: a TOKEN_USER and the SID it points into.
struct TokenUserBytes {
  alignas(TOKEN_USER) unsigned char bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  PSID Sid() const { return reinterpret_cast<const TOKEN_USER*>(bytes)->User.Sid; }
};

Status ReadTokenUser(TokenUserBytes* user) {
  UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put())) {
    return static_cast<Status>(::GetLastError());
  }
  DWORD size = 0;
  if (!::GetTokenInformation(token.Get(), TokenUser, user->bytes, sizeof user->bytes, &size)) {
    return static_cast<Status>(::GetLastError());
  }
  return kErrorSuccess;
}

// Rights that let a holder replace a file or what a folder holds, or let it
// give itself those rights.
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL |
                                MAXIMUM_ALLOWED;

// Administrators, SYSTEM, and TrustedInstaller, which owns the system's own
// folders.
bool TrustedSid(PSID sid) {
  constexpr wchar_t kTrustedInstaller[] =
      L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      ::IsWellKnownSid(sid, WinLocalSystemSid)) {
    return true;
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return false;
  const bool installer = ::lstrcmpiW(text, kTrustedInstaller) == 0;
  ::LocalFree(text);
  return installer;
}

struct LocalFreer {
  void operator()(PSECURITY_DESCRIPTOR descriptor) const { ::LocalFree(descriptor); }
};
using UniqueDescriptor = Unique<PSECURITY_DESCRIPTOR, LocalFreer>;

// Whether only administrators and SYSTEM can change path, by its real
// security descriptor: its owner (who may always rewrite its access) and
// every entry that grants a right to change it.
bool OnlyAdministratorsChange(const wchar_t* path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  UniqueDescriptor descriptor;
  if (::GetNamedSecurityInfoW(path, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, descriptor.Put()) != ERROR_SUCCESS ||
      owner == nullptr || !TrustedSid(owner) || dacl == nullptr) {
    return false;  // a null DACL lets everyone in
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Deny entries grant nothing; inherit-only ones apply to what is made
    // inside, not to this.
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kChangeRights) != 0 && !TrustedSid(&allowed->SidStart)) return false;
  }
  return true;
}

// The file and the folder that holds it: whoever can change the folder can
// put another file in its place.
bool OnlyAdministratorsChangeFile(const wchar_t* path) {
  wchar_t folder[MAX_PATH];
  if (::lstrlenW(path) >= MAX_PATH) return false;
  ::lstrcpyW(folder, path);
  wchar_t* last = nullptr;
  for (wchar_t* c = folder; *c != 0; ++c) {
    if (*c == L'\\') last = c;
  }
  if (last == nullptr) return false;
  *last = 0;
  return OnlyAdministratorsChange(path) && OnlyAdministratorsChange(folder);
}

// The message file the source names now, expanded; empty when none.
bool RegisteredMessageFile(HKEY key, wchar_t (&path)[MAX_PATH]) {
  wchar_t registered[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = sizeof registered - sizeof registered[0];
  if (::RegQueryValueExW(key, L"EventMessageFile", nullptr, &type,
                         reinterpret_cast<BYTE*>(registered), &size) != ERROR_SUCCESS ||
      (type != REG_EXPAND_SZ && type != REG_SZ)) {
    return false;
  }
  const DWORD length = ::ExpandEnvironmentStringsW(registered, path, MAX_PATH);
  return length > 0 && length <= MAX_PATH;
}

// Event Viewer and Get-WinEvent find the text of an event in the message
// file its source names; this program carries one whose every message is
// its first string, which holds the whole fact, so an event reads right
// without it too ("the description cannot be found", then its strings).
// The file is named only when this copy lies where only administrators and
// SYSTEM can change it (not a download folder, whose owner could put other
// texts in its place); a registered file that anybody else can change is
// no longer named. Written only when it changes, so that the key changes
// no more than it must.
void RegisterSource() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSourceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Put(),
                        nullptr) != ERROR_SUCCESS) {
    return;
  }
  wchar_t registered[MAX_PATH] = {};
  const bool named = RegisteredMessageFile(key.Get(), registered);
  // File names compare as the file system compares them, without case.
  const bool sameFile = named && ::CompareStringOrdinal(registered, -1, path, -1, TRUE) == CSTR_EQUAL;
  if (!sameFile && OnlyAdministratorsChangeFile(path)) {
    ::RegSetValueExW(key.Get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                     reinterpret_cast<const BYTE*>(path), (length + 1) * sizeof(wchar_t));
  } else if (named && !OnlyAdministratorsChangeFile(registered)) {
    ::RegDeleteValueW(key.Get(), L"EventMessageFile");
  }
  DWORD types = 0;
  DWORD type = 0;
  DWORD size = sizeof types;
  if (::RegQueryValueExW(key.Get(), L"TypesSupported", nullptr, &type,
                         reinterpret_cast<BYTE*>(&types), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || types != kTypesSupported) {
    types = kTypesSupported;
    ::RegSetValueExW(key.Get(), L"TypesSupported", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&types), sizeof types);
  }
}

}  // namespace

Status RunningAccountName(Buffer<char16_t>* name) {
  name->Clear();
  TokenUserBytes user;
  const Status read = ReadTokenUser(&user);
  if (read != kErrorSuccess) return read;
  wchar_t account[256];
  wchar_t domain[256];
  DWORD accountSize = sizeof account / sizeof account[0];
  DWORD domainSize = sizeof domain / sizeof domain[0];
  SID_NAME_USE use = SidTypeUnknown;
  if (::LookupAccountSidW(nullptr, user.Sid(), account, &accountSize, domain, &domainSize,
                          &use)) {
    // "DOMAIN\name", or the name alone for an account without a domain.
    wchar_t whole[256 + 1 + 256];
    DWORD at = 0;
    for (DWORD i = 0; i < domainSize; ++i) whole[at++] = domain[i];
    if (domainSize > 0) whole[at++] = L'\\';
    for (DWORD i = 0; i < accountSize; ++i) whole[at++] = account[i];
    return name->Assign(std::u16string_view(reinterpret_cast<const char16_t*>(whole), at))
               ? kErrorSuccess
               : kErrorOutOfMemory;
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(user.Sid(), &text)) return static_cast<Status>(::GetLastError());
  const bool assigned = name->Assign(std::u16string_view(
      reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(::lstrlenW(text))));
  ::LocalFree(text);
  return assigned ? kErrorSuccess : kErrorOutOfMemory;
}

Status ReportSwitchEvent(std::uint16_t type, std::uint32_t eventId, const char16_t* const* strings,
                         std::uint16_t count) {
  RegisterSource();
  UniqueEventSource source(::RegisterEventSourceW(nullptr, kSource));
  if (!source) return static_cast<Status>(::GetLastError());
  TokenUserBytes user;
  const PSID sid = ReadTokenUser(&user) == kErrorSuccess ? user.Sid() : nullptr;
  // ReportEventW takes the strings as LPCWSTR*, and reads them only.
  auto* texts = const_cast<LPCWSTR*>(reinterpret_cast<const wchar_t* const*>(strings));
  if (!::ReportEventW(source.Get(), type, 0, eventId, sid, count, 0, texts, nullptr)) {
    return static_cast<Status>(::GetLastError());
  }
  return kErrorSuccess;
}

}  // namespace platform
