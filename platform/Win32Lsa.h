// The LSA, SID and size conversions that the Win32 platform files share.
// Only the platform's own .cpp files include this.
#pragma once

#include "Platform.h"

#include "platform/Win32Handle.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::win32 {

inline LSA_HANDLE ToLsa(LsaHandle policy) {
  return reinterpret_cast<LSA_HANDLE>(static_cast<std::uintptr_t>(policy));
}

// One error space above this layer.
inline Status FromNtStatus(NTSTATUS status) {
  return static_cast<Status>(::LsaNtStatusToWinError(status));
}

// An LSA_UNICODE_STRING counts bytes in 16 bits.
inline bool FitsLsaString(std::u16string_view text) {
  return text.size() <= USHRT_MAX / sizeof(WCHAR);
}

inline LSA_UNICODE_STRING LsaString(std::u16string_view text) {
  LSA_UNICODE_STRING string{};
  string.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(text.data()));
  string.Length = static_cast<USHORT>(text.size() * sizeof(WCHAR));
  string.MaximumLength = string.Length;
  return string;
}

// A binary SID as "S-1-...", as Windows writes it.
inline Status SidText(PSID sid, Buffer<char16_t>* text) {
  text->Clear();
  LPWSTR converted = nullptr;
  if (!::ConvertSidToStringSidW(sid, &converted)) return static_cast<Status>(::GetLastError());
  const UniqueLocal<void*> owned(converted);
  return text->Assign(reinterpret_cast<const char16_t*>(converted)) ? kErrorSuccess
                                                                    : kErrorOutOfMemory;
}

inline bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

}  // namespace platform::win32
