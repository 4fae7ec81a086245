// The real platform: the Win32 calls behind Platform.h, nothing more.
#include "Platform.h"

#include <windows.h>
#include <ntsecapi.h>

#include <climits>

namespace platform {
namespace {

HKEY ToHkey(Key key) {
  // Predefined keys are sign-extended 32-bit values on every Windows.
  if (key >= 0x80000000u && key <= 0x8000000Fu) {
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(key)));
  }
  return reinterpret_cast<HKEY>(key);
}

Key FromHkey(HKEY key) { return reinterpret_cast<Key>(key); }

bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

Status CreateKey(Key root, const char* subKey, std::uint32_t options,
                    std::uint32_t access, Key* out) {
  HKEY opened = nullptr;
  const LONG rc = ::RegCreateKeyExA(ToHkey(root), subKey, 0, nullptr, options,
                                    access, nullptr, &opened, nullptr);
  *out = rc == ERROR_SUCCESS ? FromHkey(opened) : 0;
  return static_cast<Status>(rc);
}

Status OpenKey(Key root, const char* subKey, std::uint32_t access, Key* out) {
  HKEY opened = nullptr;
  const LONG rc = ::RegOpenKeyExA(ToHkey(root), subKey, 0, access, &opened);
  *out = rc == ERROR_SUCCESS ? FromHkey(opened) : 0;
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
  // UTF-8 as the ANSI code page takes neither flag nor default character.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  const int needed = ::WideCharToMultiByte(CP_ACP, flags, src, srcLen, nullptr,
                                           0, nullptr, utf8 ? nullptr : &usedDefault);
  if (needed <= 0 || usedDefault) return kErrorNoUnicodeTranslation;
  if (!ansi->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written = ::WideCharToMultiByte(CP_ACP, flags, src, srcLen, ansi->data(),
                                            needed, nullptr, utf8 ? nullptr : &usedDefault);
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

Status LsaOpen(std::uint32_t access, LsaHandle* out) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  const NTSTATUS rc = ::LsaOpenPolicy(nullptr, &attributes, access, &policy);
  *out = rc == 0 ? reinterpret_cast<LsaHandle>(policy) : 0;
  return static_cast<Status>(rc);
}

Status LsaStoreSecret(LsaHandle policy, std::u16string_view name, std::u16string_view data) {
  constexpr std::size_t kMaxChars = USHRT_MAX / sizeof(WCHAR);
  constexpr Status kStatusInvalidParameter = 0xC000000Du;
  if (name.size() > kMaxChars || data.size() > kMaxChars) return kStatusInvalidParameter;
  LSA_UNICODE_STRING keyName{};
  keyName.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.data()));
  keyName.Length = static_cast<USHORT>(name.size() * sizeof(WCHAR));
  keyName.MaximumLength = keyName.Length;
  LSA_UNICODE_STRING secret{};
  secret.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(data.data()));
  secret.Length = static_cast<USHORT>(data.size() * sizeof(WCHAR));
  secret.MaximumLength = secret.Length;
  return static_cast<Status>(
      ::LsaStorePrivateData(reinterpret_cast<LSA_HANDLE>(policy), &keyName, &secret));
}

void LsaCloseHandle(LsaHandle policy) { ::LsaClose(reinterpret_cast<LSA_HANDLE>(policy)); }

}  // namespace platform
