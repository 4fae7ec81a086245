// The real platform's read of the audit policy, which only velmora-cli's
// status makes: whether a failed logon leaves a record in the Security log.
#include "Platform.h"

#include "platform/SystemDll.h"
#include "platform/Unique.h"

#include <windows.h>
#include <ntsecapi.h>

namespace platform {
namespace {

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
  // Refused, it is asked again with SeSecurityPrivilege by the caller.
  return Query(query, release, audited);
}

}  // namespace platform
