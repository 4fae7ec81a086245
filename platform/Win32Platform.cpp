// The real platform: the Win32 calls behind Platform.h, nothing more.
#include "Platform.h"
#include "AnsiConversion.h"
#include "SystemDll.h"
#include "Win32Lsa.h"

#include <windows.h>
#include <ntsecapi.h>

#include <climits>

namespace platform {
namespace {

// Platform.h spells Windows' numbers once for the layers above; these hold
// them to the SDK's own.
static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegDword == REG_DWORD &&
              kRegMultiSz == REG_MULTI_SZ && kRegOptionNonVolatile == REG_OPTION_NON_VOLATILE);
static_assert(kKeyWrite == KEY_WRITE && kKeyRead == KEY_READ &&
              kKeyWow64_64Key == KEY_WOW64_64KEY);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorOutOfMemory == ERROR_OUTOFMEMORY &&
              kErrorInvalidParameter == ERROR_INVALID_PARAMETER &&
              kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED &&
              kErrorModNotFound == ERROR_MOD_NOT_FOUND && kErrorProcNotFound == ERROR_PROC_NOT_FOUND &&
              kErrorBadPathname == ERROR_BAD_PATHNAME && kErrorAlreadyExists == ERROR_ALREADY_EXISTS &&
              kErrorMoreData == ERROR_MORE_DATA && kErrorNoMoreItems == ERROR_NO_MORE_ITEMS &&
              kErrorNoUnicodeTranslation == ERROR_NO_UNICODE_TRANSLATION &&
              kErrorOldWinVersion == ERROR_OLD_WIN_VERSION && kErrorNotFound == ERROR_NOT_FOUND &&
              kErrorLogonFailure == ERROR_LOGON_FAILURE &&
              kErrorAccountRestriction == ERROR_ACCOUNT_RESTRICTION &&
              kErrorNoSuchAlias == ERROR_NO_SUCH_ALIAS && kErrorTimeout == ERROR_TIMEOUT &&
              kErrorPasswordExpired == ERROR_PASSWORD_EXPIRED &&
              kErrorAccountDisabled == ERROR_ACCOUNT_DISABLED && kErrorNoneMapped == ERROR_NONE_MAPPED &&
              kErrorLogonTypeNotGranted == ERROR_LOGON_TYPE_NOT_GRANTED &&
              kErrorAccountExpired == ERROR_ACCOUNT_EXPIRED &&
              kErrorPasswordMustChange == ERROR_PASSWORD_MUST_CHANGE &&
              kErrorAccountLockedOut == ERROR_ACCOUNT_LOCKED_OUT &&
              kErrorMemberInAlias == ERROR_MEMBER_IN_ALIAS &&
              kErrorNotAllAssigned == ERROR_NOT_ALL_ASSIGNED &&
              kErrorPrivilegeNotHeld == ERROR_PRIVILEGE_NOT_HELD);

using win32::FitsInt;
using win32::FitsLsaString;
using win32::FromNtStatus;
using win32::LsaString;
using win32::ToLsa;

HKEY ToHkey(Key key) {
  const auto raw = static_cast<std::uintptr_t>(key);
  // Predefined keys are sign-extended 32-bit values on every Windows.
  if (raw >= 0x80000000u && raw <= 0x8000000Fu) {
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(raw)));
  }
  return reinterpret_cast<HKEY>(raw);
}

Key FromHkey(HKEY key) { return static_cast<Key>(reinterpret_cast<std::uintptr_t>(key)); }

}  // namespace

Status CreateKey(Key root, const char* subKey, std::uint32_t options,
                    std::uint32_t access, Key* out) {
  HKEY opened = nullptr;
  const LONG rc = ::RegCreateKeyExA(ToHkey(root), subKey, 0, nullptr, options,
                                    access, nullptr, &opened, nullptr);
  *out = rc == ERROR_SUCCESS ? FromHkey(opened) : Key{};
  return static_cast<Status>(rc);
}

Status OpenKey(Key root, const char* subKey, std::uint32_t access, Key* out) {
  HKEY opened = nullptr;
  const LONG rc = ::RegOpenKeyExA(ToHkey(root), subKey, 0, access, &opened);
  *out = rc == ERROR_SUCCESS ? FromHkey(opened) : Key{};
  return static_cast<Status>(rc);
}

Status SetValue(Key key, const char* valueName, std::uint32_t type,
                   const unsigned char* data, std::uint32_t size) {
  return static_cast<Status>(
      ::RegSetValueExA(ToHkey(key), valueName, 0, type, data, size));
}

Status DeleteValue(Key key, const char* valueName) {
  return static_cast<Status>(::RegDeleteValueA(ToHkey(key), valueName));
}

Status QueryValue(Key key, const char* valueName, std::uint32_t* type, Buffer<char>* data) {
  data->Clear();
  *type = 0;
  // The value may grow between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    DWORD got = 0;
    LONG rc = ::RegQueryValueExA(ToHkey(key), valueName, nullptr, &got, nullptr, &size);
    if (rc != ERROR_SUCCESS) return static_cast<Status>(rc);
    if (!data->Resize(size)) return kErrorOutOfMemory;
    rc = ::RegQueryValueExA(ToHkey(key), valueName, nullptr, &got,
                            reinterpret_cast<BYTE*>(data->data()), &size);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) {
      data->Clear();
      return static_cast<Status>(rc);
    }
    data->Truncate(size);
    *type = got;
    return kErrorSuccess;
  }
  data->Clear();
  return kErrorMoreData;
}

void CloseKey(Key key) { ::RegCloseKey(ToHkey(key)); }

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
  if (!FitsInt(a.size()) || !FitsInt(b.size())) return false;
  return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

bool IsAnsiLeadByte(unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; }

Status WideToAnsi(std::u16string_view wide, Buffer<char>* ansi) {
  ansi->Clear();
  if (wide.empty()) return kErrorSuccess;
  if (!FitsInt(wide.size())) return kErrorInvalidParameter;
  const auto* src = reinterpret_cast<const wchar_t*>(wide.data());
  const int srcLen = static_cast<int>(wide.size());
  const AnsiConversion how = AnsiConversionFor(::GetACP());
  BOOL usedDefault = FALSE;
  BOOL* asked = how.asksUsedDefault ? &usedDefault : nullptr;
  const int needed = ::WideCharToMultiByte(how.codePage, how.flags, src, srcLen, nullptr, 0,
                                           nullptr, asked);
  if (needed <= 0 || usedDefault) return kErrorNoUnicodeTranslation;
  if (!ansi->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written = ::WideCharToMultiByte(how.codePage, how.flags, src, srcLen, ansi->data(),
                                            needed, nullptr, asked);
  if (written != needed || usedDefault) {
    ansi->Clear();
    return kErrorNoUnicodeTranslation;
  }
  return kErrorSuccess;
}

Status AnsiToWide(std::string_view ansi, Buffer<char16_t>* wide) {
  wide->Clear();
  if (ansi.empty()) return kErrorSuccess;
  if (!FitsInt(ansi.size())) return kErrorInvalidParameter;
  const int srcLen = static_cast<int>(ansi.size());
  const int needed =
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), srcLen, nullptr, 0);
  if (needed <= 0) return kErrorNoUnicodeTranslation;
  if (!wide->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written = ::MultiByteToWideChar(
      CP_ACP, 0, ansi.data(), srcLen, reinterpret_cast<wchar_t*>(wide->data()), needed);
  if (written != needed) {
    wide->Clear();
    return kErrorNoUnicodeTranslation;
  }
  return kErrorSuccess;
}

std::uint32_t GetEnvVar(const char* name, char* buffer, std::uint32_t size) {
  return ::GetEnvironmentVariableA(name, buffer, size);
}

namespace {

// The module is loaded while any of its memory is held.
struct WtsFree {
  void operator()(LPWSTR text) const {
    void(WINAPI * freeMemory)(PVOID) = nullptr;
    const HMODULE wts = ::GetModuleHandleW(L"wtsapi32.dll");
    if (wts != nullptr && system_dll::Find(wts, "WTSFreeMemory", &freeMemory)) freeMemory(text);
  }
};

using QuerySession = BOOL(WINAPI*)(HANDLE, DWORD, int, LPWSTR*, DWORD*);

// One text of this session; WTSInfoClass's numbers.
Status SessionText(QuerySession query, int infoClass, Buffer<char16_t>* text) {
  text->Clear();
  LPWSTR raw = nullptr;
  DWORD bytes = 0;
  constexpr DWORD kCurrentSession = 0xFFFFFFFFu;  // WTS_CURRENT_SESSION
  if (!query(nullptr, kCurrentSession, infoClass, &raw, &bytes)) {
    return static_cast<Status>(::GetLastError());
  }
  const Unique<LPWSTR, WtsFree> owned(raw);
  std::size_t length = 0;
  while (raw != nullptr && length < bytes / sizeof(WCHAR) && raw[length] != L'\0') ++length;
  return text->Assign(std::u16string_view(reinterpret_cast<const char16_t*>(raw), length))
             ? kErrorSuccess
             : kErrorOutOfMemory;
}

}  // namespace

Status SessionUser(Buffer<char16_t>* user, Buffer<char16_t>* domain) {
  user->Clear();
  domain->Clear();
  const system_dll::UniqueModule wts(system_dll::Load(L"wtsapi32.dll"));
  if (!wts) return static_cast<Status>(::GetLastError());
  QuerySession query = nullptr;
  void(WINAPI * freeMemory)(PVOID) = nullptr;
  if (!system_dll::Find(wts.Get(), "WTSQuerySessionInformationW", &query) ||
      !system_dll::Find(wts.Get(), "WTSFreeMemory", &freeMemory)) {
    return kErrorProcNotFound;
  }
  constexpr int kUserName = 5;    // WTSUserName
  constexpr int kDomainName = 7;  // WTSDomainName
  const Status rc = SessionText(query, kUserName, user);
  if (rc != kErrorSuccess) return rc;
  // A name without its domain still names the person.
  SessionText(query, kDomainName, domain);
  return kErrorSuccess;
}

Status LsaOpen(std::uint32_t access, LsaHandle* out) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  const NTSTATUS rc = ::LsaOpenPolicy(nullptr, &attributes, access, &policy);
  *out = rc == 0 ? static_cast<LsaHandle>(reinterpret_cast<std::uintptr_t>(policy)) : LsaHandle{};
  return FromNtStatus(rc);
}

Status LsaStoreSecret(LsaHandle policy, std::u16string_view name, std::u16string_view data) {
  if (!FitsLsaString(name) || !FitsLsaString(data)) return kErrorInvalidParameter;
  LSA_UNICODE_STRING keyName = LsaString(name);
  LSA_UNICODE_STRING secret = LsaString(data);
  return FromNtStatus(::LsaStorePrivateData(ToLsa(policy), &keyName, &secret));
}

Status LsaDeleteSecret(LsaHandle policy, std::u16string_view name) {
  if (!FitsLsaString(name)) return kErrorInvalidParameter;
  LSA_UNICODE_STRING keyName = LsaString(name);
  return FromNtStatus(::LsaStorePrivateData(ToLsa(policy), &keyName, nullptr));
}

void LsaCloseHandle(LsaHandle policy) { ::LsaClose(ToLsa(policy)); }

Status LogOnUser(const char16_t* user, const char16_t* domain, const char16_t* password,
                 Token* out) {
  HANDLE token = nullptr;
  const BOOL ok = ::LogonUserW(reinterpret_cast<const wchar_t*>(user),
                               reinterpret_cast<const wchar_t*>(domain),
                               reinterpret_cast<const wchar_t*>(password),
                               LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token);
  *out = ok ? static_cast<Token>(reinterpret_cast<std::uintptr_t>(token)) : Token{};
  return ok ? kErrorSuccess : static_cast<Status>(::GetLastError());
}

void CloseToken(Token token) {
  ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(token)));
}

std::uint16_t UserUiLanguage() { return ::GetUserDefaultUILanguage(); }

Status ComputerName(ComputerNameFormat format, Buffer<char16_t>* name) {
  name->Clear();
  // A NetBIOS name has at most 15 characters: one call is enough.
  wchar_t local[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameExW(static_cast<COMPUTER_NAME_FORMAT>(format), local, &size)) {
    return static_cast<Status>(::GetLastError());
  }
  return name->Assign(std::u16string_view(reinterpret_cast<const char16_t*>(local), size))
             ? kErrorSuccess
             : kErrorOutOfMemory;
}

// ---------------------------------------------------------------------------
// What "velmora-cli status" reads beyond the ANSI values.


Status QueryValueW(Key key, const char16_t* valueName, std::uint32_t* type,
                   Buffer<char16_t>* data) {
  data->Clear();
  *type = 0;
  const auto* name = reinterpret_cast<const wchar_t*>(valueName);
  // The value may grow between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    DWORD got = 0;
    LONG rc = ::RegQueryValueExW(ToHkey(key), name, nullptr, &got, nullptr, &size);
    if (rc != ERROR_SUCCESS) return static_cast<Status>(rc);
    // One unit more than the bytes need, so that an odd byte fits too.
    if (!data->Resize(size / sizeof(WCHAR) + 1)) return kErrorOutOfMemory;
    rc = ::RegQueryValueExW(ToHkey(key), name, nullptr, &got,
                            reinterpret_cast<BYTE*>(data->data()), &size);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) {
      data->Clear();
      return static_cast<Status>(rc);
    }
    data->Truncate(size / sizeof(WCHAR));
    *type = got;
    return kErrorSuccess;
  }
  data->Clear();
  return kErrorMoreData;
}

Status QueryKeyInfo(Key key, std::uint32_t* valueCount, std::uint64_t* lastWriteTime) {
  DWORD values = 0;
  FILETIME written{};
  const LONG rc = ::RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &values, nullptr, nullptr, nullptr, &written);
  *valueCount = rc == ERROR_SUCCESS ? values : 0;
  *lastWriteTime = rc == ERROR_SUCCESS ? (std::uint64_t{written.dwHighDateTime} << 32 |
                                          written.dwLowDateTime)
                                       : 0;
  return static_cast<Status>(rc);
}

// ---------------------------------------------------------------------------
// Names as Windows compares them, and a value looked at without its data.

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (!FitsInt(a.size()) || !FitsInt(b.size())) return false;
  return ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                static_cast<int>(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

Status QueryValueSize(Key key, const char16_t* valueName, std::uint32_t* type,
                      std::uint32_t* bytes) {
  DWORD got = 0;
  DWORD size = 0;
  const LONG rc = ::RegQueryValueExW(ToHkey(key), reinterpret_cast<const wchar_t*>(valueName),
                                     nullptr, &got, nullptr, &size);
  *type = rc == ERROR_SUCCESS ? got : 0;
  *bytes = rc == ERROR_SUCCESS ? size : 0;
  return static_cast<Status>(rc);
}

}  // namespace platform
