#include "AutoLogonState.h"

#include "Account.h"
#include "AutoLogon.h"
#include "Laps.h"
#include "Policy.h"
#include "platform/Platform.h"

#include <cstddef>
#include <string_view>

namespace autologon {

// Its data is wiped in the platform layer as soon as its size is known.
Known SecretStored() {
  platform::UniquePolicy policy;
  if (platform::LsaOpen(platform::kPolicyGetPrivateInformation, policy.Put()) !=
      platform::kErrorSuccess) {
    return Known::Unknown;
  }
  std::uint32_t bytes = 0;
  const platform::Status rc =
      platform::LsaSecretSize(policy.Get(), DefaultPasswordSecretName, &bytes);
  if (rc == platform::kErrorSuccess) return Known::Yes;
  return rc == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
}

namespace {

// An account of this computer: no domain, ".", or this computer's name;
// never name@domain.
bool IsLocalAccount(const AutoLogonState& state) {
  if (state.userName.view().find(u'@') != std::u16string_view::npos) return false;
  if (!state.hasDomainName || state.domainName.empty() || state.domainName.view() == u".") {
    return true;
  }
  platform::Buffer<char16_t> computer;
  return platform::ComputerName(platform::ComputerNameFormat::PhysicalNetBios, &computer) ==
             platform::kErrorSuccess &&
         platform::EqualNoCase(computer.view(), state.domainName.view());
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

void ReadInForce(InForce* now) {
  *now = InForce{};
  ReadWinlogonValues(now);
  now->passwordStored = SecretStored();
}

void ReadAutoLogonState(AutoLogonState* state) {
  *state = AutoLogonState{};
  ReadInForce(state);
  state->legalNotice = LegalNoticeStopsAutoLogon(*state);
  state->easPolicy = EasPolicyStopsAutoLogon();
  state->passwordSignInDisabled = PasswordSignInDisabled();
  state->passwordlessSignIn = PasswordlessSignInRequired();
  if (state->hasUserName && IsLocalAccount(*state)) {
    state->hasPasswordExpiresInDays =
        DaysUntilExpiry(state->userName, &state->passwordExpiresInDays);
    ReadAccountFacts(state->userName.c_str(), &state->account);
    state->lapsManaged = LapsManages(state->userName.view());
  }
}

void VerifyStoredPassword(AutoLogonState* state) {
  state->verifyRequested = true;
  state->logonAttempted = false;
  state->logonAnswer = 0;
  state->verified = Known::Unknown;
  if (!state->hasUserName || state->userName.empty()) return;

  platform::UniquePolicy policy;
  if (platform::LsaOpen(platform::kPolicyGetPrivateInformation, policy.Put()) !=
      platform::kErrorSuccess) {
    return;
  }
  platform::Buffer<char16_t> secret;
  if (platform::LsaRetrieveSecret(policy.Get(), DefaultPasswordSecretName, &secret) !=
      platform::kErrorSuccess) {
    return;
  }
  // Winlogon pairs DefaultDomainName with a plain name, and this computer
  // when there is none; name@domain carries its own.
  const bool principal = state->userName.view().find(u'@') != std::u16string_view::npos;
  const char16_t* domain = nullptr;
  if (!principal) {
    domain = state->hasDomainName && !state->domainName.empty() ? state->domainName.c_str() : u".";
  }
  // As switching on checked it: a Microsoft account that it accepted verifies.
  const platform::Status answer = CheckLogon(state->userName.c_str(), domain, secret.c_str());
  secret.Clear();
  state->logonAttempted = true;
  state->logonAnswer = answer;
  // Any other answer settles nothing: above all 1327 for a blank password,
  // which the policy refuses to LogonUserW but not to the console.
  if (answer == platform::kErrorSuccess) {
    state->verified = Known::Yes;
  } else if (LogonAnswerStops(answer)) {
    state->verified = Known::No;
  }
}

bool LogonAnswerStops(std::uint32_t answer) {
  switch (answer) {
    case 1326:  // ERROR_LOGON_FAILURE
    case 1330:  // ERROR_PASSWORD_EXPIRED
    case 1331:  // ERROR_ACCOUNT_DISABLED
    case 1385:  // ERROR_LOGON_TYPE_NOT_GRANTED
    case 1793:  // ERROR_ACCOUNT_EXPIRED
    case 1907:  // ERROR_PASSWORD_MUST_CHANGE
    case 1909:  // ERROR_ACCOUNT_LOCKED_OUT
      return true;
    default:
      return false;
  }
}

}  // namespace autologon
