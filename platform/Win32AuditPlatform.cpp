// The real platform's read of the audit policy, which only velmora-cli's
// status makes: whether a failed logon leaves a record in the Security log.
#include "Platform.h"

#include "platform/SystemDll.h"
#include "platform/Unique.h"
#include "platform/Win32Handle.h"

#include <windows.h>
#include <ntsecapi.h>

namespace platform {
namespace {

using win32::UniqueHandle;

// The Logon subcategory, the same in every language of Windows.
constexpr GUID kLogonSubcategory = {
    0x0CCE9215, 0x69AE, 0x11D9, {0xBE, 0xD3, 0x50, 0x50, 0x54, 0x50, 0x30, 0x30}};

using QueryPolicy = BOOLEAN(WINAPI*)(const GUID*, ULONG, PAUDIT_POLICY_INFORMATION*);
using FreePolicy = VOID(WINAPI*)(PVOID);

Status Query(QueryPolicy query, FreePolicy release, bool* audited) {
  PAUDIT_POLICY_INFORMATION policy = nullptr;
  if (!query(&kLogonSubcategory, 1, &policy)) return static_cast<Status>(::GetLastError());
  *audited = (policy->AuditingInformation & POLICY_AUDIT_EVENT_FAILURE) != 0;
  release(policy);
  return kErrorSuccess;
}

// The audit policy answers a caller whose token has the security privilege
// switched on; an administrator's token holds it switched off. Switched on
// for the one query, and back as it was on every path.
class SecurityPrivilege {
 public:
  SecurityPrivilege() {
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            token_.Put())) {
      return;
    }
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, L"SeSecurityPrivilege", &wanted.Privileges[0].Luid)) return;
    DWORD size = sizeof before_;
    // ERROR_NOT_ALL_ASSIGNED: the token does not hold it.
    enabled_ = ::AdjustTokenPrivileges(token_.Get(), FALSE, &wanted, sizeof before_, &before_,
                                       &size) &&
               ::GetLastError() == ERROR_SUCCESS;
  }
  SecurityPrivilege(const SecurityPrivilege&) = delete;
  SecurityPrivilege& operator=(const SecurityPrivilege&) = delete;
  ~SecurityPrivilege() {
    if (enabled_) ::AdjustTokenPrivileges(token_.Get(), FALSE, &before_, 0, nullptr, nullptr);
  }
  bool enabled() const { return enabled_; }

 private:
  UniqueHandle token_;
  TOKEN_PRIVILEGES before_{};
  bool enabled_ = false;
};

}  // namespace

Status LogonFailuresAudited(bool* audited) {
  *audited = false;
  // Resolved at run time: a system without the audit API still runs status.
  const HMODULE advapi = ::GetModuleHandleW(L"advapi32.dll");
  QueryPolicy query = nullptr;
  FreePolicy release = nullptr;
  if (advapi == nullptr || !system_dll::Find(advapi, "AuditQuerySystemPolicy", &query) ||
      !system_dll::Find(advapi, "AuditFree", &release)) {
    return kErrorProcNotFound;
  }
  Status answer = Query(query, release, audited);
  if (answer == ERROR_PRIVILEGE_NOT_HELD || answer == kErrorAccessDenied) {
    const SecurityPrivilege privilege;
    if (privilege.enabled()) answer = Query(query, release, audited);
  }
  return answer;
}

}  // namespace platform
