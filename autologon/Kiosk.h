// What else signs on through Winlogon's values, or stops it from working:
// Windows' own kiosk and Entra's preferred tenant. velmora-cli's alone.
#pragma once

namespace autologon {

// Assigned Access (Windows' kiosk mode) keeps its configuration under
// either key; it signs its own account on through Winlogon's values and
// may set them again.
extern const char AssignedAccessSubKey[];
extern const char AssignedAccessCspSubKey[];
// A configuration holds something: a value in AssignedAccessConfiguration
// or a key below it (a profile, a config), or one of the CSP's
// Configuration, KioskModeApp or ShellLauncher not empty. Empty keys
// configure nothing.
bool AssignedAccessConfigured();

// Entra's preferred tenant domain, which Microsoft's kiosk guidance says
// prevents automatic sign-in from working.
extern const char TenantPolicySubKey[];
// PreferredAadTenantDomainName is set and not empty.
bool PreferredTenantDomainSet();

}  // namespace autologon
