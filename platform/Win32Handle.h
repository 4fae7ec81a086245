// The platform's handle types cross Platform.h as integers of their own
// kind; the real platform turns them back into Windows' HANDLE here, and
// owns the kernel handles and LocalAlloc'd memory it is handed.
#pragma once

#include "platform/Unique.h"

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

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = Unique<HANDLE, HandleCloser>;

// What Windows hands out to be freed with LocalFree (a SID's text, a
// security descriptor).
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
template <typename Pointer>
using UniqueLocal = Unique<Pointer, LocalFreer>;

}  // namespace platform::win32
