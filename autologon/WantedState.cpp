#include "WantedState.h"

#include "AutoLogon.h"
#include "Policy.h"
#include "SwitchPlan.h"
#include "platform/Platform.h"
#include "registry/Func_Reg.h"

namespace autologon {

namespace {

constexpr char kWinlogonSubKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Absent is an answer; any other failure leaves the state unknown.
bool Found(platform::Status status, InForce* now) {
  if (status == platform::kErrorSuccess) return true;
  if (status != platform::kErrorFileNotFound) now->readFailed = true;
  return false;
}

// A string value up to its first NUL, in UTF-16.
bool ReadText(platform::Key key, const char16_t* name, platform::Buffer<char16_t>* text,
              InForce* now) {
  std::uint32_t type = 0;
  platform::Buffer<char16_t> stored;
  if (!Found(platform::QueryValueW(key, name, &type, &stored), now)) return false;
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return false;
  const std::u16string_view whole = stored.view();
  const std::size_t nul = whole.find(u'\0');
  return text->Assign(std::u16string_view(whole.data(), nul < whole.size() ? nul : whole.size()));
}

bool IsOne(platform::Key key, const char16_t* name, InForce* now) {
  platform::Buffer<char16_t> text;
  return ReadText(key, name, &text, now) && text.view() == u"1";
}

bool IsThisComputer(std::u16string_view domain) {
  if (domain == u".") return true;
  platform::Buffer<char16_t> computer;
  return platform::ComputerName(&computer) == platform::kErrorSuccess &&
         EqualNoCase(computer.view(), domain);
}

}  // namespace

void ReadInForce(InForce* now) {
  *now = InForce{};
  platform::UniqueKey key;
  if (Found(OpenMachineKey(kWinlogonSubKey, &key), now)) {
    now->autoAdminLogon = IsOne(key.Get(), u"AutoAdminLogon", now);
    now->hasUserName = ReadText(key.Get(), u"DefaultUserName", &now->userName, now);
    now->hasDomainName = ReadText(key.Get(), u"DefaultDomainName", &now->domainName, now);
    now->forceAutoLogon = IsOne(key.Get(), u"ForceAutoLogon", now);
    std::uint32_t type = 0;
    platform::Buffer<char> data;
    now->hasAutoLogonCount =
        Found(platform::QueryValue(key.Get(), "AutoLogonCount", &type, &data), now) &&
        DwordOf(type, data.view(), &now->autoLogonCount);
    platform::Buffer<char16_t> clearText;
    now->clearTextPassword = Found(platform::QueryValueW(key.Get(), u"DefaultPassword", &type,
                                                         &clearText),
                                   now);
    clearText.Clear();
  }
  std::uint32_t type = 0;
  platform::Buffer<char> clearText32;
  now->clearTextPassword32 =
      Found(Func_Reg::ReadRegValue(Winlogon32KeyPath, "DefaultPassword", &type, &clearText32,
                                   Func_Reg::RegView::Registry64)
                .error,
            now);
  now->passwordStored = SecretStored();
}

unsigned AccountDifferences(std::u16string_view userName, bool hasUserName,
                            std::u16string_view storedUser, bool hasDomainName,
                            std::u16string_view storedDomain) {
  const std::u16string_view line = Func_Reg::FirstLineOf(userName);
  const std::size_t slash = line.find(u'\\');
  std::u16string_view name = line;
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  unsigned differences = kSameAccount;
  if (!hasUserName || !EqualNoCase(name, storedUser)) differences |= kUserNameDiffers;
  if (slash == std::u16string_view::npos) return differences;
  const std::u16string_view domain(line.data(), slash);
  const bool same = hasDomainName && (EqualNoCase(domain, storedDomain) ||
                                      (IsThisComputer(domain) && IsThisComputer(storedDomain)));
  if (!same) differences |= kDomainNameDiffers;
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

// What stands already, against what is asked: nothing to write, a refusal
// to replace another account, or a switch to make.
bool InForceOrRefused(std::u16string_view userName, std::u16string_view password,
                      const SwitchPlan& plan, AutoLogonStatus* stop) {
  InForce now;
  ReadInForce(&now);
  const bool sameAccount =
      !now.readFailed && AccountDifferences(userName, now.hasUserName, now.userName.view(),
                                            now.hasDomainName, now.domainName.view()) == kSameAccount;
  const bool countAsAsked = plan.logonCount == 0
                                ? !now.hasAutoLogonCount
                                : now.hasAutoLogonCount && now.autoLogonCount == plan.logonCount;
  if (now.autoAdminLogon && sameAccount && now.forceAutoLogon == plan.logOnAgainAfterLogOff &&
      countAsAsked && !now.clearTextPassword && !now.clearTextPassword32 &&
      StoredSecretEquals(password) == Known::Yes) {
    *stop = AutoLogonStatus::AlreadyOn;
    return true;
  }
  // A guard that cannot see what is in force refuses.
  if (plan.noReplace && (now.readFailed || (now.autoAdminLogon && !sameAccount))) {
    *stop = AutoLogonStatus::ReplaceRefused;
    return true;
  }
  return false;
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
  InForce now;
  ReadInForce(&now);
  if (!now.readFailed && !now.autoAdminLogon && !now.forceAutoLogon && !now.clearTextPassword &&
      !now.clearTextPassword32 && now.passwordStored == Known::No) {
    if (failure != nullptr) *failure = SwitchFailure{};
    return AutoLogonStatus::AlreadyOff;
  }
  return CancelAutoLogon(failure);
}

}  // namespace autologon
