// The comparison with what a command asks, and velmora-cli's switches that use it.
#include "WantedState.h"

#include "AccountName.h"
#include "platform/Text.h"

namespace autologon {

namespace {

// A value check wants as the command asks it, when it differs. Each such
// value has its comparison here; the rest never come here.
bool DiffersFromAsked(WinlogonValue value, const WinlogonValues& now,
                      const AccountDifference& account, const SwitchOnRequest& asked) {
  const ValueRead& read = now[value];
  switch (value) {
    case WinlogonValue::AutoAdminLogon: return !read.on;
    case WinlogonValue::DefaultUserName: return account.userName;
    case WinlogonValue::DefaultDomainName: return account.domainName;
    case WinlogonValue::ForceAutoLogon:
      return read.on != asked.logOnAgainAfterLogOff || read.unreadable;
    case WinlogonValue::AutoLogonCount:
      return asked.logonCount == 0 ? read.present || read.unreadable
                                   : !read.present || read.number != asked.logonCount;
    default: break;
  }
  return true;
}

}  // namespace

unsigned DifferencesFrom(const WinlogonValues& now, Known passwordStored,
                         const SwitchOnRequest& asked) {
  AccountName account;
  AccountDifference differs{true, true};
  if (ParseAccountName(asked.userName, &account) == AccountParse::Ok) {
    differs = CompareAccount(account, now);
  }
  unsigned differences = 0;
  for (const WinlogonValueRow& row : kWinlogonValues) {
    if (row.wanted == WantedAs::Unwanted) continue;
    const bool differ = row.wanted == WantedAs::Absent
                            ? now[row.value].present || now[row.value].unreadable
                            : DiffersFromAsked(row.value, now, differs, asked);
    if (differ) differences |= DifferenceOf(row.value);
  }
  if (passwordStored != Known::Yes) differences |= kPasswordStoredDiffers;
  if (now.wow6432Node) differences |= kWow6432NodeDiffers;
  return differences;
}

Known StoredSecretEquals(std::u16string_view password) {
  platform::Buffer<char16_t> stored;
  const platform::Status read = ReadPasswordSecret(&stored);
  if (read != platform::kErrorSuccess) {
    return read == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
  }
  // Every unit is looked at, so the time taken says nothing of where they differ.
  const std::u16string_view given = platform::FirstLineOf(password);
  const std::u16string_view held = stored.view();
  unsigned differ = given.size() != held.size() ? 1u : 0u;
  for (std::size_t i = 0; i < held.size(); ++i) {
    differ |= static_cast<unsigned>(held[i] ^ (i < given.size() ? given[i] : 0));
  }
  // Restart sign-on's token is no password, whatever was given.
  const bool token = IsRestartSignOnToken(held);
  platform::WipeSecret(&stored);
  return differ == 0 && !token ? Known::Yes : Known::No;
}

bool RefusesReplacing(const WinlogonValues& now, const SwitchOnRequest& request) {
  if (!request.noReplace) return false;
  // A guard that cannot see which account is on refuses.
  if (now.Unreadable(WinlogonValue::AutoAdminLogon)) return true;
  // "1" beside no name logs nobody on: there is no account to replace.
  const bool named = now.Has(WinlogonValue::DefaultUserName) ||
                     now.Unreadable(WinlogonValue::DefaultUserName);
  AccountName account;
  const bool another =
      ParseAccountName(request.userName, &account) != AccountParse::Ok ||
      CompareAccount(account, now).Any();
  return now.On(WinlogonValue::AutoAdminLogon) && named && another;
}

namespace {

// What the machine holds under the lock, against what is asked: nothing to
// write, a refusal to replace another account, or a switch to make.
bool AlreadyOnOrRefused(const WinlogonValues& now, const SwitchOnRequest& request,
                        AutoLogonStatus* stop) {
  // The secret equal to this password is stored, so that is not asked apart.
  if (DifferencesFrom(now, Known::Yes, request) == 0 &&
      StoredSecretEquals(request.password) == Known::Yes) {
    *stop = AutoLogonStatus::AlreadyOn;
    return true;
  }
  if (RefusesReplacing(now, request)) {
    *stop = AutoLogonStatus::ReplaceRefused;
    return true;
  }
  return false;
}

// Off, with nothing stored and nothing for off to remove.
bool NothingToSwitchOffHere(const WinlogonValues& now) {
  if (now.Unreadable(WinlogonValue::AutoAdminLogon) ||
      now.Unreadable(WinlogonValue::ForceAutoLogon) ||
      now.Unreadable(WinlogonValue::DefaultPassword)) {
    return false;
  }
  return !now.On(WinlogonValue::AutoAdminLogon) && !now.On(WinlogonValue::ForceAutoLogon) &&
         !now.Has(WinlogonValue::DefaultPassword) && !now.wow6432Node &&
         PasswordSecretStored() == Known::No;
}

}  // namespace

AutoLogonStatus SwitchOnAsAsked(const SwitchOnRequest& request, SwitchFailure* failure) {
  SwitchOnRequest exact = request;
  exact.leaveForceAsItIs = false;
  exact.beforeWriting = AlreadyOnOrRefused;
  return SwitchOn(exact, failure);
}

AutoLogonStatus SwitchOffAsAsked(SwitchFailure* failure) {
  return SwitchOff(NothingToSwitchOffHere, failure);
}

}  // namespace autologon
