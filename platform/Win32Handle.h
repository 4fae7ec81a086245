// The platform's handle types cross Platform.h as integers of their own
// kind; the real platform turns them back into Windows' HANDLE here.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::win32 {

template <typename Handle>
HANDLE ToHandle(Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));
}
template <typename Handle>
Handle FromHandle(HANDLE handle) {
  return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace platform::win32
