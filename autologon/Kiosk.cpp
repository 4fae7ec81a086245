// Windows' kiosk and Entra's preferred tenant, read from the machine.
#include "Kiosk.h"

#include "platform/Platform.h"
#include "registry/Registry.h"

namespace autologon {

const char AssignedAccessSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration";
const char AssignedAccessCspSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessCsp";
const char TenantPolicySubKey[] =
    "SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication";

namespace {

// A key that holds anything: an empty one configures nothing.
bool HoldsAnything(const char* subKey) {
  registry::Key key;
  if (key.Open(registry::MachineKey(subKey)) != platform::kErrorSuccess) return false;
  std::uint32_t values = 0;
  std::uint64_t written = 0;
  std::uint32_t subKeys = 0;
  return (key.Info(&values, &written) == platform::kErrorSuccess && values > 0) ||
         (key.SubKeyCount(&subKeys) == platform::kErrorSuccess && subKeys > 0);
}

}  // namespace

bool AssignedAccessConfigured() {
  return HoldsAnything(AssignedAccessSubKey) || HoldsAnything(AssignedAccessCspSubKey);
}

bool PreferredTenantDomainSet() {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> domain;
  return registry::ReadString(registry::MachineKey(TenantPolicySubKey),
                              u"PreferredAadTenantDomainName", &type, &domain) &&
         !registry::UpToNul(domain.view()).empty();
}

}  // namespace autologon
