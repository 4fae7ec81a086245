// The real platform's record of each switch: one event in the Application
// log, written by both programs, with the account that ran the switch.
#include "Platform.h"

#include "platform/Unique.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Lsa.h"

#include <windows.h>
#include <sddl.h>

namespace platform {
namespace {

using win32::UniqueHandle;

struct EventSourceCloser {
  void operator()(HANDLE source) const { ::DeregisterEventSource(source); }
};
using UniqueEventSource = Unique<HANDLE, EventSourceCloser>;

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

// Event Viewer and Get-WinEvent find the text of an event in the message
// file its source names; this program carries one whose every message is
// its first string. Written only when it names another file (the other
// program, or a copy that moved), so that the key changes no more than it
// must.
void RegisterSource() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSourceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    return;
  }
  const UniqueKey owner(win32::FromHandle<Key>(key));
  wchar_t registered[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = sizeof registered - sizeof registered[0];
  const bool sameFile =
      ::RegQueryValueExW(key, L"EventMessageFile", nullptr, &type,
                         reinterpret_cast<BYTE*>(registered), &size) == ERROR_SUCCESS &&
      (type == REG_EXPAND_SZ || type == REG_SZ) &&
      // File names compare as the file system compares them, without case.
      ::CompareStringOrdinal(registered, -1, path, -1, TRUE) == CSTR_EQUAL;
  if (!sameFile) {
    ::RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                     reinterpret_cast<const BYTE*>(path), (length + 1) * sizeof(wchar_t));
  }
  DWORD types = 0;
  size = sizeof types;
  if (::RegQueryValueExW(key, L"TypesSupported", nullptr, &type,
                         reinterpret_cast<BYTE*>(&types), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || types != kTypesSupported) {
    types = kTypesSupported;
    ::RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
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
  return win32::SidText(user.Sid(), name);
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
