// Windows' kiosk and Entra's preferred tenant, read from the machine.
#include "Kiosk.h"

#include "platform/Platform.h"
#include "registry/Registry.h"

namespace autologon {

const char AssignedAccessSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration";
const char AssignedAccessCspSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessCsp";
const char TenantPolicySubKey[] =
    "SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication";

bool AssignedAccessConfigured() {
  // A key that holds anything: an empty one configures nothing.
  return registry::HoldsAnything(registry::MachineKey(AssignedAccessSubKey), true) ||
         registry::HoldsAnything(registry::MachineKey(AssignedAccessCspSubKey), true);
}

bool PreferredTenantDomainSet() {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> domain;
  return registry::ReadString(registry::MachineKey(TenantPolicySubKey),
                              u"PreferredAadTenantDomainName", &type, &domain) &&
         !registry::UpToNul(domain.view()).empty();
}

}  // namespace autologon
