// The real platform's process-wide calls: where DLLs load from, and the
// system calls of the lock that keeps two switches from interleaving.
#include "Platform.h"

#include "platform/SystemDll.h"
#include "platform/Win32Handle.h"

#include <windows.h>
#include <sddl.h>

namespace platform {
namespace {

HandleWait g_wait = nullptr;

using win32::FromHandle;
using win32::ToHandle;

Status LastError() {
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? static_cast<Status>(error) : kErrorInvalidParameter;
}

// The lock is made by whichever program switches first, elevated or run as
// SYSTEM by a management agent: each default would keep the other out. Full
// access for administrators and SYSTEM, nobody else: a user who cannot
// write Winlogon has no switch to wait for, and must not hold the lock to
// stop the administrators' switches. The namespace carries the High label
// as its boundary does, so no lower-integrity process may change it; the
// fallback's mutex (Wine) keeps the form it always had.
constexpr wchar_t kNamespaceSecurity[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)S:(ML;;NW;;;HI)";
constexpr wchar_t kMutexSecurity[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";

struct LocalFreer {
  void operator()(PSECURITY_DESCRIPTOR descriptor) const { ::LocalFree(descriptor); }
};
using UniqueDescriptor = Unique<PSECURITY_DESCRIPTOR, LocalFreer>;

Status LockSecurity(const wchar_t* sddl, UniqueDescriptor* descriptor,
                    SECURITY_ATTRIBUTES* attributes) {
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                              descriptor->Put(), nullptr)) {
    return LastError();
  }
  attributes->nLength = sizeof *attributes;
  attributes->lpSecurityDescriptor = descriptor->Get();
  attributes->bInheritHandle = FALSE;
  return kErrorSuccess;
}

}  // namespace

bool LoadDllsFromSystemFolderOnly() {
  // Resolved here: importing it would stop the program from starting on a
  // Windows 7 that lacks it. kernel32 is always loaded.
  BOOL(WINAPI * setDefault)(DWORD) = nullptr;
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr || !system_dll::Find(kernel, "SetDefaultDllDirectories", &setDefault)) {
    return false;
  }
  return setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

Status CreateAdministratorsBoundary(const char16_t* name, LockBoundary* out) {
  *out = LockBoundary{};
  // Asked first: where the system has no namespaces (Wine), adding a SID
  // would end the process. Wine 8's stub answers null and sets no error.
  ::SetLastError(ERROR_SUCCESS);
  HANDLE boundary = ::CreateBoundaryDescriptorW(reinterpret_cast<const wchar_t*>(name), 0);
  if (boundary == nullptr) {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? static_cast<Status>(error) : kErrorCallNotImplemented;
  }
  UniqueBoundary owned(FromHandle<LockBoundary>(boundary));
  alignas(DWORD) unsigned char admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size)) {
    return LastError();
  }
  // The call may move the descriptor: its owner follows.
  HANDLE moved = ToHandle(owned.Release());
  const BOOL added = ::AddSIDToBoundaryDescriptor(&moved, admins);
  const Status error = added ? kErrorSuccess : LastError();
  owned.Reset(FromHandle<LockBoundary>(moved));
  if (error != kErrorSuccess) return error;
  *out = owned.Release();
  return kErrorSuccess;
}

void DeleteBoundary(LockBoundary boundary) { ::DeleteBoundaryDescriptor(ToHandle(boundary)); }

Status AddHighIntegrityLabel(LockBoundary* boundary) {
  BOOL(WINAPI * addLabel)(HANDLE*, PSID) = nullptr;
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr ||
      !system_dll::Find(kernel, "AddIntegrityLabelToBoundaryDescriptor", &addLabel)) {
    return kErrorProcNotFound;
  }
  alignas(DWORD) unsigned char label[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof label;
  if (!::CreateWellKnownSid(WinHighLabelSid, nullptr, label, &size)) return LastError();
  HANDLE moved = ToHandle(*boundary);
  const BOOL added = addLabel(&moved, label);
  const Status error = added ? kErrorSuccess : LastError();
  *boundary = FromHandle<LockBoundary>(moved);
  return error;
}

Status CreateLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out) {
  *out = LockNamespace{};
  UniqueDescriptor descriptor;
  SECURITY_ATTRIBUTES attributes{};
  const Status described = LockSecurity(kNamespaceSecurity, &descriptor, &attributes);
  if (described != kErrorSuccess) return described;
  HANDLE space = ::CreatePrivateNamespaceW(&attributes, ToHandle(boundary),
                                           reinterpret_cast<const wchar_t*>(alias));
  if (space == nullptr) return LastError();
  *out = FromHandle<LockNamespace>(space);
  return kErrorSuccess;
}

void DestroyLockNamespace(LockNamespace space) {
  ::ClosePrivateNamespace(ToHandle(space), PRIVATE_NAMESPACE_FLAG_DESTROY);
}

Status OpenLockMutex(const char16_t* name, LockMutex* out) {
  *out = LockMutex{};
  UniqueDescriptor descriptor;
  SECURITY_ATTRIBUTES attributes{};
  const Status described = LockSecurity(kMutexSecurity, &descriptor, &attributes);
  if (described != kErrorSuccess) return described;
  const auto* wide = reinterpret_cast<const wchar_t*>(name);
  HANDLE mutex = ::CreateMutexW(&attributes, FALSE, wide);
  // Made by a holder of a higher integrity level (SYSTEM), the lock cannot
  // be opened for all access; waiting needs only this right.
  if (mutex == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, wide);
  }
  if (mutex == nullptr) return LastError();
  *out = FromHandle<LockMutex>(mutex);
  return kErrorSuccess;
}

Status WaitForLockMutex(LockMutex mutex, std::uint32_t timeoutMs) {
  const DWORD waited = g_wait != nullptr ? g_wait(ToHandle(mutex), timeoutMs)
                                         : ::WaitForSingleObject(ToHandle(mutex), timeoutMs);
  // WAIT_ABANDONED: its holder ended between two writes, which the order of
  // the writes already made safe; the lock is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return kErrorSuccess;
  if (waited == WAIT_TIMEOUT) return kErrorTimeout;
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? static_cast<Status>(error) : kErrorTimeout;
}

void ReleaseLockMutex(LockMutex mutex) { ::ReleaseMutex(ToHandle(mutex)); }

void PauseBeforeRetry(std::uint32_t milliseconds) {
  // The process's own handle is signalled only when it ends: a wait on it is
  // a pause that a window's wait fills with its messages.
  if (g_wait != nullptr) {
    g_wait(::GetCurrentProcess(), milliseconds);
  } else {
    ::Sleep(milliseconds);
  }
}

void CloseLockMutex(LockMutex mutex) { ::CloseHandle(ToHandle(mutex)); }

void SetHandleWait(HandleWait wait) { g_wait = wait; }

std::uint64_t TickCount() { return ::GetTickCount64(); }

}  // namespace platform
