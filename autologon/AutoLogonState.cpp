// Everything status reads, and the one logon of status --verify.
#include "AutoLogonState.h"

#include "Account.h"
#include "AccountName.h"
#include "LogonCheck.h"
#include "Kiosk.h"
#include "Laps.h"
#include "Policy.h"
#include "platform/Platform.h"

#include <cstddef>
#include <string_view>

namespace autologon {

namespace {

// The account Winlogon's values name, when it is one of this computer's.
bool IsLocalAccount(const AutoLogonState& state) {
  AccountName account;
  return AccountOfWinlogon(state, &account) && IsLocalAccount(account, state);
}

bool DaysUntilExpiry(const platform::Buffer<char16_t>& user, std::int32_t* days) {
  std::uint32_t age = 0;
  std::uint32_t flags = 0;
  std::uint32_t maxAge = 0;
  if (platform::LocalUserPassword(user.c_str(), &age, &flags) != platform::kErrorSuccess ||
      (flags & platform::kUfDontExpirePasswd) != 0 ||
      platform::MaxPasswordAge(&maxAge) != platform::kErrorSuccess ||
      maxAge == platform::kTimeqForever) {
    return false;
  }
  // Whole days, rounded down, also below zero.
  constexpr std::int64_t kDay = std::int64_t{24} * 60 * 60;
  const std::int64_t left = std::int64_t{maxAge} - std::int64_t{age};
  *days = static_cast<std::int32_t>(left >= 0 ? left / kDay : -((-left + kDay - 1) / kDay));
  return true;
}

}  // namespace

void ReadMachineState(MachineState* now) {
  *now = MachineState{};
  ReadWinlogonValues(now);
  now->passwordStored = PasswordSecretStored();
  if (now->passwordStored == Known::Yes && SecretIsRestartSignOnToken() == Known::Yes) {
    now->restartSignOnToken = true;
    now->passwordStored = Known::No;
  }
}

void ReadAutoLogonState(AutoLogonState* state) {
  *state = AutoLogonState{};
  ReadMachineState(state);
  state->legalNotice = LegalNoticeStopsAutoLogon(*state);
  state->easPolicy = EasPolicyStopsAutoLogon();
  state->passwordSignInDisabled = PasswordSignInDisabled();
  state->passwordlessSignIn = PasswordlessSignInRequired();
  state->assignedAccess = AssignedAccessConfigured();
  state->preferredTenantDomain = PreferredTenantDomainSet();
  ReadLastSwitch(&state->lastSwitch);
  const platform::Buffer<char16_t>& user = (*state)[WinlogonValue::DefaultUserName].text;
  if (state->Has(WinlogonValue::DefaultUserName) && IsLocalAccount(*state)) {
    state->hasPasswordExpiresInDays = DaysUntilExpiry(user, &state->passwordExpiresInDays);
    ReadAccountFacts(user.c_str(), &state->account);
    state->lapsManaged = LapsManages(user.view());
  }
}

void VerifyStoredPassword(AutoLogonState* state) {
  state->verifyRequested = true;
  state->logonAttempted = false;
  state->logonAnswer = 0;
  state->verified = Known::Unknown;
  AccountName account;
  if (!AccountOfWinlogon(*state, &account)) return;
  platform::Buffer<char16_t> secret;
  if (ReadPasswordSecret(&secret) != platform::kErrorSuccess) return;
  // A logon with the token would fail and count towards a lockout.
  if (IsRestartSignOnToken(secret.view())) {
    platform::WipeSecret(&secret);
    return;
  }
  // Winlogon's own pairing, as switching on checked it: a Microsoft account
  // that it accepted verifies.
  platform::Buffer<char16_t> domain;
  PairedDomain(account, *state, &domain);
  const platform::Status answer =
      CheckLogon(account.name.c_str(), LogonDomainOf(account, domain), secret.c_str());
  platform::WipeSecret(&secret);
  state->logonAttempted = true;
  state->logonAnswer = answer;
  // Any other answer settles nothing: above all 1327 for a blank password,
  // which the policy refuses to LogonUserW but not to the console.
  if (answer == platform::kErrorSuccess) {
    state->verified = Known::Yes;
  } else if (RefusalOf(answer) != LogonRefusal::None) {
    state->verified = Known::No;
  }
}

}  // namespace autologon
