#include "WantedState.h"

#include "AutoLogon.h"
#include "SwitchPlan.h"
#include "platform/Platform.h"
#include "registry/Func_Reg.h"

namespace autologon {

unsigned AccountDifferences(std::u16string_view userName, const WinlogonValues& now) {
  const std::u16string_view line = Func_Reg::FirstLineOf(userName);
  const std::size_t slash = line.find(u'\\');
  std::u16string_view name = line;
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  unsigned differences = kSameAccount;
  if (!now.hasUserName || !platform::EqualNoCase(name, now.userName.view())) {
    differences |= kUserNameDiffers;
  }
  if (slash == std::u16string_view::npos) return differences;
  const std::u16string_view domain(line.data(), slash);
  const std::u16string_view stored = now.hasDomainName ? now.domainName.view() : u"";
  const bool same = (now.unreadable & kDefaultDomainName) == 0 &&
                    (platform::EqualNoCase(domain, stored) ||
                     (IsThisComputer(domain) && IsThisComputer(stored)));
  return same ? differences : differences | kDomainNameDiffers;
}

unsigned DifferencesFrom(const WinlogonValues& now, Known passwordStored, const AsAsked& asked) {
  unsigned differences = AccountDifferences(asked.userName, now);
  if (!now.autoAdminLogon) differences |= kAutoAdminLogonDiffers;
  if (now.forceAutoLogon != asked.afterLogoff || (now.unreadable & kForceAutoLogon) != 0) {
    differences |= kForceAutoLogonDiffers;
  }
  const bool countAsAsked = asked.logonCount == 0
                                ? !now.hasAutoLogonCount && (now.unreadable & kAutoLogonCount) == 0
                                : now.hasAutoLogonCount && now.autoLogonCount == asked.logonCount;
  if (!countAsAsked) differences |= kAutoLogonCountDiffers;
  if (passwordStored != Known::Yes) differences |= kPasswordStoredDiffers;
  if (now.clearTextPassword || (now.unreadable & kDefaultPassword) != 0) {
    differences |= kClearTextPasswordDiffers;
  }
  if (now.wow6432Node) differences |= kWow6432NodeDiffers;
  return differences;
}

Known StoredSecretEquals(std::u16string_view password) {
  platform::UniquePolicy policy;
  if (platform::LsaOpen(platform::kPolicyGetPrivateInformation, policy.Put()) !=
      platform::kErrorSuccess) {
    return Known::Unknown;
  }
  platform::Buffer<char16_t> stored;
  const platform::Status read =
      platform::LsaRetrieveSecret(policy.Get(), DefaultPasswordSecretName, &stored);
  if (read != platform::kErrorSuccess) {
    platform::WipeSecret(&stored);
    return read == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
  }
  // Every unit is looked at, so the time taken says nothing of where they differ.
  const std::u16string_view given = Func_Reg::FirstLineOf(password);
  const std::u16string_view held = stored.view();
  unsigned differ = given.size() != held.size() ? 1u : 0u;
  for (std::size_t i = 0; i < held.size(); ++i) {
    differ |= static_cast<unsigned>(held[i] ^ (i < given.size() ? given[i] : 0));
  }
  platform::WipeSecret(&stored);
  return differ == 0 ? Known::Yes : Known::No;
}

namespace {

// What stands under the lock, against what is asked: nothing to write, a
// refusal to replace another account, or a switch to make.
bool InForceOrRefused(const WinlogonValues& now, std::u16string_view userName,
                      std::u16string_view password, const SwitchPlan& plan,
                      AutoLogonStatus* stop) {
  AsAsked asked;
  asked.userName = userName;
  asked.afterLogoff = plan.logOnAgainAfterLogOff;
  asked.logonCount = plan.logonCount;
  // The secret equal to this password is stored, so that is not asked apart.
  if (DifferencesFrom(now, Known::Yes, asked) == 0 &&
      StoredSecretEquals(password) == Known::Yes) {
    *stop = AutoLogonStatus::AlreadyOn;
    return true;
  }
  // A guard that cannot see the account in force refuses.
  // "1" beside no name logs nobody on: there is no account to replace.
  const bool named = now.hasUserName || (now.unreadable & kDefaultUserName) != 0;
  const bool anotherAccount =
      now.autoAdminLogon && named && AccountDifferences(userName, now) != kSameAccount;
  if (plan.noReplace && ((now.unreadable & kAutoAdminLogon) != 0 || anotherAccount)) {
    *stop = AutoLogonStatus::ReplaceRefused;
    return true;
  }
  return false;
}

// Off, with nothing stored and nothing for off to remove.
bool NothingToSwitchOff(const WinlogonValues& now) {
  constexpr unsigned kRemoved = kAutoAdminLogon | kForceAutoLogon | kDefaultPassword;
  return (now.unreadable & kRemoved) == 0 && !now.autoAdminLogon && !now.forceAutoLogon &&
         !now.clearTextPassword && !now.wow6432Node && SecretStored() == Known::No;
}

}  // namespace

AutoLogonStatus SwitchOnAsAsked(std::u16string_view userName, std::u16string_view password,
                                const SwitchOnRequest& request, SwitchFailure* failure) {
  SwitchPlan plan;
  plan.logOnAgainAfterLogOff = request.afterLogoff;
  plan.asAsked = true;
  plan.stands = InForceOrRefused;
  plan.logonCount = request.logonCount <= kMaxLogonCount ? request.logonCount : 0;
  plan.noReplace = request.noReplace;
  return SwitchOn(userName, password, plan, failure);
}

AutoLogonStatus SwitchOffAsAsked(SwitchFailure* failure) {
  return SwitchOff(NothingToSwitchOff, failure);
}

}  // namespace autologon
