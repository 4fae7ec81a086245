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

// The configuration's profiles and configs (AssignedAccessConfiguration's
// Profiles\{id} and Configs\{id}, their own keys below): keys that hold
// only empty keys configure nothing.
constexpr std::uint32_t kConfigurationDepth = 3;

bool AnyValueIn(const char* subKey) {
  platform::UniqueKey key;
  bool found = false;
  return OpenMachineKey(subKey, &key) == platform::kErrorSuccess &&
         platform::AnyValueBelow(key.Get(), kConfigurationDepth, &found) ==
             platform::kErrorSuccess &&
         found;
}

// The CSP's nodes that configure a kiosk, as its reference names them
// (Status and StatusConfiguration only report).
bool CspHoldsAConfiguration() {
  for (const char16_t* node : {u"Configuration", u"KioskModeApp", u"ShellLauncher"}) {
    std::uint32_t type = 0;
    platform::Buffer<char16_t> text;
    if (ReadMachineString(AssignedAccessCspSubKey, node, &type, &text) &&
        !UpToNul(text.view()).empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool AssignedAccessConfigured() {
  return AnyValueIn(AssignedAccessSubKey) || CspHoldsAConfiguration();
}

bool PreferredTenantDomainSet() {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> domain;
  return ReadMachineString(TenantPolicySubKey, u"PreferredAadTenantDomainName", &type, &domain) &&
         !UpToNul(domain.view()).empty();
}

}  // namespace autologon
