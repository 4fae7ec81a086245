#include "StatusFindings.h"

#include "platform/UtcTime.h"

namespace cli {

using autologon::AutoLogonState;
using autologon::Known;

std::string_view BlockerName(Blocker blocker) {
  switch (blocker) {
    case Blocker::LegalNotice: return "legal-notice";
    case Blocker::EasPolicy: return "eas-policy";
    case Blocker::PasswordSignInDisabled: return "password-sign-in-disabled";
    case Blocker::NoUserName: return "no-user-name";
    case Blocker::NoPassword: return "no-password";
    case Blocker::PasswordRejected: return "password-rejected";
    case Blocker::AccountDisabled: return "account-disabled";
    case Blocker::AccountLocked: return "account-locked";
    case Blocker::PasswordExpired: return "password-expired";
    case Blocker::AccountExpired: return "account-expired";
    case Blocker::LogonDenied: return "logon-denied";
    case Blocker::LogonNotGranted: return "logon-not-granted";
    case Blocker::ClearTextPassword: return "clear-text-password";
    case Blocker::Wow6432Node: return "wow6432node";
  }
  return {};
}

std::string_view WarningName(Warning warning) {
  switch (warning) {
    case Warning::PasswordlessSignIn: return "passwordless-sign-in";
    case Warning::PasswordExpiresSoon: return "password-expires-soon";
    case Warning::LogonCount: return "logon-count";
    case Warning::LapsManaged: return "laps-managed";
  }
  return {};
}

bool StopsLogOn(Blocker blocker) {
  return blocker != Blocker::ClearTextPassword && blocker != Blocker::Wow6432Node;
}

namespace {

bool HasUserName(const AutoLogonState& state) {
  return state.hasUserName && !state.userName.empty();
}

// The blocker a refused logon of status --verify stands for.
bool BlockerOfAnswer(std::uint32_t answer, Blocker* blocker) {
  switch (answer) {
    case 1326: *blocker = Blocker::PasswordRejected; return true;
    case 1331: *blocker = Blocker::AccountDisabled; return true;
    case 1909: *blocker = Blocker::AccountLocked; return true;
    case 1330:
    case 1907: *blocker = Blocker::PasswordExpired; return true;
    case 1793: *blocker = Blocker::AccountExpired; return true;
    case 1385: *blocker = Blocker::LogonNotGranted; return true;
    default: return false;
  }
}

}  // namespace

std::size_t BlockersOf(const AutoLogonState& state, Blocker (&blockers)[kBlockerCount]) {
  std::size_t count = 0;
  if (state.legalNotice) blockers[count++] = Blocker::LegalNotice;
  if (state.easPolicy) blockers[count++] = Blocker::EasPolicy;
  if (state.passwordSignInDisabled) blockers[count++] = Blocker::PasswordSignInDisabled;
  if (state.autoAdminLogon && !HasUserName(state)) blockers[count++] = Blocker::NoUserName;
  // Winlogon falls back to a clear-text value when there is no secret.
  if (state.autoAdminLogon && state.passwordStored == Known::No && !state.clearTextPassword) {
    blockers[count++] = Blocker::NoPassword;
  }
  Blocker refused = Blocker::PasswordRejected;
  const bool wasRefused = state.logonAttempted && state.verified == Known::No &&
                          BlockerOfAnswer(state.logonAnswer, &refused);
  if (wasRefused && refused == Blocker::PasswordRejected) blockers[count++] = refused;
  // The account's record and the logon's answer name the same blockers:
  // each once, whichever said it.
  const autologon::AccountFacts& account = state.account;
  const struct {
    Blocker blocker;
    Known recorded;
  } fromAccount[] = {
      {Blocker::AccountDisabled, account.disabled},
      {Blocker::AccountLocked, account.locked},
      {Blocker::PasswordExpired, account.passwordExpired},
      {Blocker::AccountExpired, account.expired},
      {Blocker::LogonDenied, account.denyLogOnLocally},
  };
  for (const auto& item : fromAccount) {
    if (item.recorded == Known::Yes || (wasRefused && refused == item.blocker)) {
      blockers[count++] = item.blocker;
    }
  }
  if (wasRefused && refused == Blocker::LogonNotGranted) blockers[count++] = refused;
  if (state.clearTextPassword) blockers[count++] = Blocker::ClearTextPassword;
  if (state.wow6432Node) blockers[count++] = Blocker::Wow6432Node;
  return count;
}

std::size_t WarningsOf(const AutoLogonState& state, Warning (&warnings)[kWarningCount]) {
  std::size_t count = 0;
  if (state.passwordlessSignIn) warnings[count++] = Warning::PasswordlessSignIn;
  if (state.hasPasswordExpiresInDays && state.passwordExpiresInDays <= kExpiryWarningDays) {
    warnings[count++] = Warning::PasswordExpiresSoon;
  }
  if (state.hasAutoLogonCount) warnings[count++] = Warning::LogonCount;
  if (state.lapsManaged) warnings[count++] = Warning::LapsManaged;
  return count;
}

bool WillLogOn(const AutoLogonState& state) {
  if (!state.autoAdminLogon || !HasUserName(state)) return false;
  Blocker blockers[kBlockerCount];
  const std::size_t count = BlockersOf(state, blockers);
  for (std::size_t i = 0; i < count; ++i) {
    if (StopsLogOn(blockers[i])) return false;
  }
  return true;
}

int StatusExitCode(const AutoLogonState& state) {
  return state.autoAdminLogon ? kExitOk : kExitFailed;
}

void AppendUtcTime(std::uint64_t fileTime, Text* out) {
  char16_t time[platform::kUtcTimeSize];
  out->Append(std::u16string_view(time, platform::FormatUtcTime(fileTime, false, time)));
}

void AppendSigned(std::int32_t number, Text* out) {
  if (number < 0) {
    out->Append(u'-');
    out->AppendNumber(0u - static_cast<std::uint32_t>(number));
  } else {
    out->AppendNumber(static_cast<std::uint32_t>(number));
  }
}

}  // namespace cli
