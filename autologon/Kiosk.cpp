// Windows' kiosk and Entra's preferred tenant, read from the machine.
#include "Kiosk.h"

#include "MachineRegistry.h"
#include "platform/Platform.h"

namespace autologon {

const char AssignedAccessSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessConfiguration";
const char AssignedAccessCspSubKey[] = "SOFTWARE\\Microsoft\\Windows\\AssignedAccessCsp";
const char TenantPolicySubKey[] =
    "SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Authentication";

namespace {

// A key that holds anything: an empty one configures nothing.
bool HoldsAnything(const char* subKey) {
  platform::UniqueKey key;
  if (OpenMachineKey(subKey, &key) != platform::kErrorSuccess) return false;
  std::uint32_t values = 0;
  std::uint64_t written = 0;
  std::uint32_t subKeys = 0;
  return (platform::QueryKeyInfo(key.Get(), &values, &written) == platform::kErrorSuccess &&
          values > 0) ||
         (platform::QuerySubKeyCount(key.Get(), &subKeys) == platform::kErrorSuccess &&
          subKeys > 0);
}

}  // namespace

bool AssignedAccessConfigured() {
  return HoldsAnything(AssignedAccessSubKey) || HoldsAnything(AssignedAccessCspSubKey);
}

bool PreferredTenantDomainSet() {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> domain;
  return ReadMachineString(TenantPolicySubKey, u"PreferredAadTenantDomainName", &type, &domain) &&
         !UpToNul(domain.view()).empty();
}

}  // namespace autologon
