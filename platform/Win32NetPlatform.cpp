// The real platform's account calls (netapi32), in a file of their own.
// netapi32 is loaded from the system folder only when an account is asked
// about: imported, Windows would load it and the DLLs it needs at every
// start of velmora-cli, which a status that asks nothing of it should not
// pay, and the window never needs it.
#include "Platform.h"
#include "SystemDll.h"

#include <windows.h>
#include <lm.h>

namespace platform {
namespace {

using system_dll::UniqueModule;

using NetUserGetInfoFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using NetUserModalsGetFunction = NET_API_STATUS(WINAPI*)(LPCWSTR, DWORD, LPBYTE*);
using NetApiBufferFreeFunction = NET_API_STATUS(WINAPI*)(LPVOID);

// Set while netapi32 is loaded; a buffer it handed out lives no longer.
NetApiBufferFreeFunction gNetApiBufferFree = nullptr;

struct NetBufferFree {
  void operator()(LPBYTE buffer) const {
    if (gNetApiBufferFree != nullptr) gNetApiBufferFree(buffer);
  }
};
using UniqueNetBuffer = Unique<LPBYTE, NetBufferFree>;

// netapi32 with its buffer release.
Status LoadNetApi(UniqueModule* module) {
  module->Reset(system_dll::Load(L"netapi32.dll"));
  if (!*module) return static_cast<Status>(::GetLastError());
  return system_dll::Find(module->Get(), "NetApiBufferFree", &gNetApiBufferFree)
             ? kErrorSuccess
             : static_cast<Status>(::GetLastError());
}

}  // namespace

Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags) {
  *ageSeconds = 0;
  *flags = 0;
  UniqueModule netapi;
  const Status loaded = LoadNetApi(&netapi);
  if (loaded != kErrorSuccess) return loaded;
  NetUserGetInfoFunction getInfo = nullptr;
  if (!system_dll::Find(netapi.Get(), "NetUserGetInfo", &getInfo)) {
    return static_cast<Status>(::GetLastError());
  }
  // Released before the module: declared after it.
  UniqueNetBuffer buffer;
  const NET_API_STATUS rc =
      getInfo(nullptr, reinterpret_cast<const wchar_t*>(user), 1, buffer.Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (!buffer) return kErrorInvalidParameter;
  const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer.Get());
  *ageSeconds = info->usri1_password_age;
  *flags = info->usri1_flags;
  return kErrorSuccess;
}

Status MaxPasswordAge(std::uint32_t* seconds) {
  *seconds = 0;
  UniqueModule netapi;
  const Status loaded = LoadNetApi(&netapi);
  if (loaded != kErrorSuccess) return loaded;
  NetUserModalsGetFunction modalsGet = nullptr;
  if (!system_dll::Find(netapi.Get(), "NetUserModalsGet", &modalsGet)) {
    return static_cast<Status>(::GetLastError());
  }
  UniqueNetBuffer buffer;
  const NET_API_STATUS rc = modalsGet(nullptr, 0, buffer.Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (!buffer) return kErrorInvalidParameter;
  *seconds = reinterpret_cast<const USER_MODALS_INFO_0*>(buffer.Get())->usrmod0_max_passwd_age;
  return kErrorSuccess;
}

}  // namespace platform
