// The real platform's account calls (netapi32), in a file of their own so
// that only a program that asks about accounts imports netapi32: the window
// never does.
#include "Platform.h"

#include <windows.h>
#include <lm.h>

namespace platform {
namespace {

struct NetBufferFree {
  void operator()(LPBYTE buffer) const { ::NetApiBufferFree(buffer); }
};
using UniqueNetBuffer = Unique<LPBYTE, NetBufferFree>;

}  // namespace

Status LocalUserPassword(const char16_t* user, std::uint32_t* ageSeconds, std::uint32_t* flags) {
  *ageSeconds = 0;
  *flags = 0;
  UniqueNetBuffer buffer;
  const NET_API_STATUS rc =
      ::NetUserGetInfo(nullptr, reinterpret_cast<const wchar_t*>(user), 1, buffer.Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (!buffer) return kErrorInvalidParameter;
  const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer.Get());
  *ageSeconds = info->usri1_password_age;
  *flags = info->usri1_flags;
  return kErrorSuccess;
}

Status MaxPasswordAge(std::uint32_t* seconds) {
  *seconds = 0;
  UniqueNetBuffer buffer;
  const NET_API_STATUS rc = ::NetUserModalsGet(nullptr, 0, buffer.Put());
  if (rc != NERR_Success) return static_cast<Status>(rc);
  if (!buffer) return kErrorInvalidParameter;
  *seconds = reinterpret_cast<const USER_MODALS_INFO_0*>(buffer.Get())->usrmod0_max_passwd_age;
  return kErrorSuccess;
}

}  // namespace platform
