// DLLs that only some calls need, loaded when asked for and from the system
// folder only: never from beside the program, where a planted copy would
// run inside an elevated process, and never at start-up. For the real
// platform's files.
#pragma once

#include "platform/Unique.h"

#include <windows.h>

#include <cstddef>

namespace platform::system_dll {

struct ModuleFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using UniqueModule = Unique<HMODULE, ModuleFree>;

// name as "wevtapi.dll". Null, with the last error set, when it cannot be
// loaded.
inline HMODULE Load(const wchar_t* name) {
  HMODULE dll = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return dll;
  // Windows 7 without the update that brought the search flags: the system
  // folder's copy by its full path, its own imports from there.
  std::size_t length = 0;
  while (name[length] != L'\0') ++length;
  wchar_t path[MAX_PATH];
  const UINT size = ::GetSystemDirectoryW(path, MAX_PATH);
  if (size == 0) return nullptr;
  if (size + 1 + length + 1 > MAX_PATH) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return nullptr;
  }
  path[size] = L'\\';
  for (std::size_t i = 0; i <= length; ++i) path[size + 1 + i] = name[i];
  return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A function of a loaded DLL, or null.
template <typename Function>
bool Find(HMODULE dll, const char* name, Function* function) {
  // Through void (*)(), the one function type a cast may pass through.
  *function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(dll, name)));
  return *function != nullptr;
}

}  // namespace platform::system_dll
