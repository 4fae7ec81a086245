// The real platform's process-wide calls: where DLLs load from, and the
// lock that keeps two switches from interleaving.
#include "Platform.h"

#include "platform/SystemDll.h"

#include <windows.h>

namespace platform {
namespace {

HandleWait g_wait = nullptr;

HANDLE ToHandle(SwitchLock lock) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(lock));
}

// The lock is made by whichever program switches first, elevated or run as
// SYSTEM by a management agent: each default would keep the other out. Full
// access for administrators and SYSTEM, nobody else: a user who cannot
// write Winlogon has no switch to wait for, and must not hold the lock to
// stop the administrators' switches.
constexpr wchar_t kLockName[] = L"Global\\Velmora.Switch";

struct LockSecurity {
  SECURITY_DESCRIPTOR descriptor;
  alignas(DWORD) unsigned char acl[128];
  alignas(DWORD) unsigned char admins[SECURITY_MAX_SID_SIZE];
  alignas(DWORD) unsigned char system[SECURITY_MAX_SID_SIZE];
};

bool Describe(LockSecurity* security, SECURITY_ATTRIBUTES* attributes) {
  DWORD size = sizeof security->admins;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, security->admins, &size)) {
    return false;
  }
  size = sizeof security->system;
  if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, security->system, &size)) return false;
  auto* acl = reinterpret_cast<PACL>(security->acl);
  if (!::InitializeAcl(acl, sizeof security->acl, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, security->admins) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, security->system) ||
      !::InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) {
    return false;
  }
  attributes->nLength = sizeof *attributes;
  attributes->lpSecurityDescriptor = &security->descriptor;
  attributes->bInheritHandle = FALSE;
  return true;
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

Status TakeSwitchLock(std::uint32_t timeoutMs, SwitchLock* out) {
  *out = SwitchLock{};
  LockSecurity security;
  SECURITY_ATTRIBUTES attributes{};
  if (!Describe(&security, &attributes)) return static_cast<Status>(::GetLastError());
  HANDLE mutex = ::CreateMutexW(&attributes, FALSE, kLockName);
  // Made by a holder of a higher integrity level (SYSTEM), the lock cannot
  // be opened for all access; waiting needs only this right.
  if (mutex == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, kLockName);
  }
  if (mutex == nullptr) return static_cast<Status>(::GetLastError());
  const DWORD waited =
      g_wait != nullptr ? g_wait(mutex, timeoutMs) : ::WaitForSingleObject(mutex, timeoutMs);
  // WAIT_ABANDONED: its holder ended between two writes, which the order of
  // the writes already made safe; the lock is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    *out = static_cast<SwitchLock>(reinterpret_cast<std::uintptr_t>(mutex));
    return kErrorSuccess;
  }
  const Status error = waited == WAIT_TIMEOUT ? kErrorTimeout : static_cast<Status>(::GetLastError());
  ::CloseHandle(mutex);
  return error != kErrorSuccess ? error : kErrorTimeout;
}

void ReleaseSwitchLock(SwitchLock lock) {
  ::ReleaseMutex(ToHandle(lock));
  ::CloseHandle(ToHandle(lock));
}

void SetHandleWait(HandleWait wait) { g_wait = wait; }

}  // namespace platform
