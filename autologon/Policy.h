// Policies that stop or may stop auto-logon: Exchange ActiveSync rules,
// sign-in with a password switched off, Windows Hello required.
#pragma once

#include "autologon/Winlogon.h"

namespace autologon {

// Exchange ActiveSync password rules: any value under this key stops
// auto-logon (Windows 8.1 and later).
extern const char EasPoliciesSubKey[];
// The password credential provider's own key, where "Disabled" = 1 switches
// it off, and its CLSID, which the policy "Exclude credential providers"
// may list.
extern const char PasswordProviderSubKey[];
extern const char16_t PasswordProviderClsid[];
// Windows Hello required for Microsoft accounts when its build version is 2.
extern const char PasswordLessDeviceSubKey[];

// A logon notice set by policy: a caption or text that is not empty under
// the policy key (Winlogon's own are among its values).
bool PolicyLegalNotice();
// Any value under the EAS policies key.
bool EasPolicyStopsAutoLogon();
// The password credential provider is "Disabled" = 1, or listed in the
// policy "Exclude credential providers".
bool PasswordSignInDisabled();
// "DevicePasswordLessBuildVersion" = 2: a Microsoft account must sign in
// with Windows Hello, which may stop auto-logon.
bool PasswordlessSignInRequired();

// Whether a logon notice (a caption or text that is not empty, under
// Winlogon or the policy key) stands, which stops auto-logon at start-up.
bool LegalNoticeStopsAutoLogon(const WinlogonValues& winlogon);
// Whether a policy stops auto-logon at start-up: Exchange ActiveSync
// password rules, or sign-in with a password switched off.
bool PolicyStopsAutoLogon();

}  // namespace autologon
