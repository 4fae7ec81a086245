#include "AutoLogon.h"

#include "AutoLogonState.h"
#include "Policy.h"
#include "SwitchPlan.h"
#include "Winlogon.h"
#include "SwitchRecord.h"

#include "platform/Platform.h"
#include "registry/Func_Reg.h"

namespace autologon {

const char WinlogonKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char16_t DefaultPasswordSecretName[] = u"DefaultPassword";

const char PolicySystemKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

namespace {

using Func_Reg::RegView;

// Winlogon is a 64-bit process on 64-bit Windows: without the 64-bit view a
// 32-bit program would read and write WOW6432Node, which it never reads.
constexpr RegView kWinlogonView = RegView::Registry64;
// Local accounts live under it; on a cluster node the plain name is the
// virtual server's.
constexpr platform::ComputerNameFormat kThisComputer =
    platform::ComputerNameFormat::PhysicalNetBios;


// Gathers the results of one action's steps and remembers the first
// failure, which is what the action reports.
class Outcome {
 public:
  // True when the step succeeded.
  bool Write(SwitchStep step, platform::Status status) {
    if (status == platform::kErrorSuccess) {
      wrote_ = wrote_ || step != SwitchStep::SwitchLock;
      return true;
    }
    if (!Failed()) first_ = SwitchFailure{step, status};
    return false;
  }
  // Removing something that is already gone leaves the wanted state.
  bool Delete(SwitchStep step, platform::Status status) {
    return status == platform::kErrorFileNotFound || Write(step, status);
  }
  bool Failed() const { return first_.step != SwitchStep::None; }
  AutoLogonStatus Verdict(AutoLogonStatus success, AutoLogonStatus failure) const {
    if (!Failed()) return success;
    return first_.error == platform::kErrorAccessDenied ? AutoLogonStatus::NeedsAdministrator
                                                        : failure;
  }
  void Tell(SwitchFailure* failure) const {
    if (failure == nullptr) return;
    *failure = first_;
    failure->wrote = wrote_;
  }

 private:
  SwitchFailure first_;
  bool wrote_ = false;
};

platform::Status StorePasswordSecret(std::u16string_view password) {
  platform::UniquePolicy policy;
  const platform::Status opened = platform::LsaOpen(platform::kPolicyCreateSecret, policy.Put());
  if (opened != platform::kErrorSuccess) return opened;
  return platform::LsaStoreSecret(policy.Get(), DefaultPasswordSecretName, password);
}

// A secret already gone is what both callers want; a policy that cannot be
// opened is a failure all the same.
bool DeletePasswordSecret(SwitchStep step, Outcome* outcome) {
  platform::UniquePolicy policy;
  const platform::Status opened = platform::LsaOpen(platform::kPolicyCreateSecret, policy.Put());
  if (!outcome->Write(step, opened)) return false;
  return outcome->Delete(step, platform::LsaDeleteSecret(policy.Get(), DefaultPasswordSecretName));
}

platform::Status WriteWinlogon(const char* name, std::string_view value) {
  return Func_Reg::WriteRegString(WinlogonKeyPath, name, value, kWinlogonView).error;
}

platform::Status DeleteWinlogon(const char* name) {
  return Func_Reg::DeleteRegValue(WinlogonKeyPath, name, kWinlogonView).error;
}

platform::Status Delete32(const char* name) {
  return Func_Reg::DeleteRegValue(Winlogon32KeyPath, name, kWinlogonView).error;
}

// Every local user can read a clear-text password in either view; Winlogon
// would also take the 64-bit one over the secret. The other auto-logon
// values of the 32-bit view are never read by Winlogon, only by whoever
// checks the machine, who would find them differing for ever.
bool DeleteClearTextPasswords(Outcome* outcome) {
  if (!outcome->Delete(SwitchStep::DeleteClearText, DeleteWinlogon("DefaultPassword")) ||
      !outcome->Delete(SwitchStep::DeleteClearText32, Delete32("DefaultPassword"))) {
    return false;
  }
  for (const char* name : AutoLogonValueNames) {
    if (std::string_view(name) != "DefaultPassword" &&
        !outcome->Delete(SwitchStep::DeleteValues32, Delete32(name))) {
      return false;
    }
  }
  return true;
}

// The account as Winlogon will pair it: DefaultDomainName and
// DefaultUserName, and the domain LogonUserW checks the password against.
struct Account {
  platform::Buffer<char16_t> name;
  platform::Buffer<char16_t> domain;  // "DOMAIN\name" and ".\name" only
  bool typedDomain = false;
  bool principal = false;  // name@domain: no domain of its own
};

// Gives the status to stop with, or nothing to go on with.
bool ParseAccount(std::u16string_view userName, Account* account, AutoLogonStatus* stop,
                  SwitchFailure* failure) {
  const std::u16string_view line = Func_Reg::FirstLineOf(userName);
  const std::size_t slash = line.find(u'\\');
  std::u16string_view name = line;
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty()) {
    *stop = AutoLogonStatus::EmptyUserName;
    return false;
  }
  // "\name" and "A\b\c" name no account Winlogon could pair.
  if (slash == 0 || name.find(u'\\') != std::u16string_view::npos) {
    *stop = AutoLogonStatus::WrongPassword;
    return false;
  }
  *stop = AutoLogonStatus::SwitchOnFailed;
  if (!account->name.Assign(name)) return false;
  if (slash == std::u16string_view::npos) {
    account->principal = name.find(u'@') != std::u16string_view::npos;
    return true;
  }
  account->typedDomain = true;
  const std::u16string_view domain(line.data(), slash);
  if (domain == u".") {
    const platform::Status named = platform::ComputerName(kThisComputer, &account->domain);
    if (named == platform::kErrorSuccess) return true;
    if (failure != nullptr) *failure = SwitchFailure{SwitchStep::ComputerName, named};
    return false;
  }
  return account->domain.Assign(domain);
}

// The domain a plain name is checked in: the DefaultDomainName that stays
// in force, else this computer.
void DomainInForce(const WinlogonValues& now, platform::Buffer<char16_t>* domain) {
  if (now.hasDomainName && !now.domainName.empty() && domain->Assign(now.domainName.view())) {
    return;
  }
  if (platform::ComputerName(kThisComputer, domain) != platform::kErrorSuccess) domain->Clear();
  if (domain->empty()) domain->Assign(u".");
}

// Only a definite "wrong name or password" refuses: any other answer (a
// blank password the policy forbids over the network, no logon server, a
// logon type not granted) may still let the console log on. Asked under
// the switch lock, so that the domain checked is the domain written beside
// the name.
bool PasswordRefused(const Account& account, const platform::Buffer<char16_t>& password,
                     const platform::Buffer<char16_t>& domainInForce) {
  const char16_t* checkIn = nullptr;
  if (account.typedDomain) {
    checkIn = account.domain.c_str();
  } else if (!account.principal) {
    checkIn = domainInForce.c_str();
  }
  return CheckLogon(account.name.c_str(), checkIn, password.c_str()) ==
         platform::kErrorLogonFailure;
}

// The user-name parts in the ANSI code page, which the registry calls take.
bool ToAnsi(std::u16string_view text, platform::Buffer<char>* ansi, AutoLogonStatus* stop) {
  const platform::Status converted = platform::WideToAnsi(text, ansi);
  if (converted == platform::kErrorSuccess) return true;
  *stop = converted == platform::kErrorNoUnicodeTranslation ? AutoLogonStatus::UnsavableCharacter
                                                           : AutoLogonStatus::SwitchOnFailed;
  return false;
}

struct StatusTexts {
  std::string_view ansi;
  std::u16string_view wide;
};

// Each text twice: in UTF-16, written as every Chinese text of the sources is
// (UTF-8 source), and in code page 936 for the ANSI callers. Those stay bytes,
// written out, because no compiler turns UTF-8 source into code page 936
// unasked. Views of literals: each ends in a NUL.
constexpr StatusTexts kTexts[] = {
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xd3\xc3\xbb\xa7\xb2\xbb\xc4\xdc\xce\xaa\xbf"
       "\xd5\xa3\xa1",
       u"提示：系统用户不能为空！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"提示：系统设置为自动登录执行"
       u"成功！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"提示：系统取消自动登录执行成"
       u"功！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd0\xe8\xd2\xaa\xb9\xdc\xc0\xed\xd4\xb1\xc8\xa8\xcf\xde\xa3"
       "\xac\xc7\xeb\xd2\xd4\xb9\xdc\xc0\xed\xd4\xb1\xc9\xed\xb7\xdd\xd4\xcb\xd0\xd0\xa3\xa1",
       u"提示：需要管理员权限，请以管"
       u"理员身份运行！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"提示：系统设置为自动登录执行"
       u"失败！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"提示：系统取消自动登录执行失"
       u"败！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd3\xc3\xbb\xa7\xc3\xfb\xba\xac\xd3\xd0\xce\xde\xb7\xa8\xb1"
       "\xa3\xb4\xe6\xb5\xc4\xd7\xd6\xb7\xfb\xa3\xa1",
       u"提示：用户名含有无法保存的字"
       u"符！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd3\xc3\xbb\xa7\xc3\xfb\xbb\xf2\xc3\xdc\xc2\xeb\xb2\xbb\xd5"
       "\xfd\xc8\xb7\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：用户名或密码不正确，未"
       u"做更改！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd2\xd1\xc9\xe8\xd6\xc3\xa3\xac\xb5\xab\xb5\xc7\xc2\xbc\xc9"
       "\xf9\xc3\xf7\xbb\xe1\xd7\xe8\xd6\xb9\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xa3\xa1",
       u"提示：已设置，但登录声明会阻"
       u"止自动登录！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd2\xd1\xc9\xe8\xd6\xc3\xa3\xac\xb5\xab\xcf\xb5\xcd\xb3"
       "\xb2\xdf\xc2\xd4\xbb\xe1\xd7\xe8\xd6\xb9\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xa3\xa1",
       u"提示：已设置，但系统策略会"
       u"阻止自动登录！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xb0\xb4\xd2\xaa\xc7"
       "\xf3\xc9\xe8\xd6\xc3\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已按要求设置，未做更改！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xb9\xd8\xb1\xd5"
       "\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已关闭，未做更改！"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xce\xaa\xc6\xe4"
       "\xcb\xfb\xd5\xcb\xbb\xa7\xbf\xaa\xc6\xf4\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已为其他账户开启，未做更改！"},
};
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == kAutoLogonStatusCount,
              "one text for every status");

}  // namespace

std::string_view StatusText(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].ansi;
}
std::u16string_view StatusTextW(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].wide;
}

namespace {

// The person at the machine: an elevated program may run as another account
// (Administrator protection's "ADMIN_...", over-the-shoulder elevation),
// which "UserName" names.
bool SignedInUser(platform::Buffer<char16_t>* user) {
  platform::Buffer<char16_t> domain;
  return platform::SessionUser(user, &domain) == platform::kErrorSuccess && !user->empty();
}

}  // namespace

platform::Buffer<char> InitialUserName() {
  platform::Buffer<char> name;
  platform::Buffer<char16_t> signedIn;
  if (SignedInUser(&signedIn) &&
      platform::WideToAnsi(signedIn.view(), &name) == platform::kErrorSuccess) {
    return name;
  }
  std::uint32_t size = platform::GetEnvVar("UserName", nullptr, 0);
  // The variable may change between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4 && size > 0; ++attempt) {
    // size counts the NUL, which the buffer adds of its own.
    if (!name.Resize(size - 1)) break;
    const std::uint32_t got = platform::GetEnvVar("UserName", name.data(), size);
    if (got == 0) break;
    if (got < size) {
      name.Truncate(got);
      return name;
    }
    size = got;
  }
  name.Clear();
  return name;
}

platform::Buffer<char16_t> InitialUserNameW() {
  platform::Buffer<char16_t> wide;
  if (SignedInUser(&wide)) return wide;
  platform::AnsiToWide(InitialUserName().view(), &wide);
  return wide;
}

namespace {

// Auto-logon in force, and what will stop it at start-up all the same.
// The switch's own writes touch neither the notice nor the policies.
AutoLogonStatus Warned(const WinlogonValues& now, AutoLogonStatus otherwise) {
  return LegalNoticeStopsAutoLogon(now) ? AutoLogonStatus::SwitchedOnButNotice
         : PolicyStopsAutoLogon()       ? AutoLogonStatus::SwitchedOnButPolicy
                                        : otherwise;
}

platform::Status WriteLogonCount(std::uint32_t count) {
  const char bytes[4] = {static_cast<char>(count & 0xff), static_cast<char>((count >> 8) & 0xff),
                         static_cast<char>((count >> 16) & 0xff),
                         static_cast<char>((count >> 24) & 0xff)};
  return Func_Reg::WriteRegValue(WinlogonKeyPath, "AutoLogonCount", platform::kRegDword,
                                 std::string_view(bytes, sizeof bytes), kWinlogonView)
      .error;
}

// The account as the record names it: a plain name with the domain it was
// checked in, which Winlogon pairs with it (none when the switch ended
// before it could read what stands).
void RecordSwitchOn(const Account& account, const SwitchPlan& plan,
                    std::u16string_view domainInForce, const Outcome& outcome) {
  SwitchFailure first;
  outcome.Tell(&first);
  SwitchedOn on;
  on.userName = account.name.view();
  on.domainName = account.typedDomain ? account.domain.view() : domainInForce;
  on.forceAutoLogon = plan.logOnAgainAfterLogOff;
  on.forceLeftAsIs = !plan.logOnAgainAfterLogOff && !plan.asAsked;
  on.logonCount = plan.logonCount;
  autologon::RecordSwitchOn(on, first);
}

}  // namespace

AutoLogonStatus SwitchOn(std::u16string_view userName, std::u16string_view password,
                         const SwitchPlan& plan, SwitchFailure* failure) {
  if (failure != nullptr) *failure = SwitchFailure{};
  if (userName.empty()) return AutoLogonStatus::EmptyUserName;
  AutoLogonStatus stop = AutoLogonStatus::SwitchOnFailed;
  Account account;
  platform::Buffer<char> ansiName;
  platform::Buffer<char> ansiDomain;
  if (!ParseAccount(userName, &account, &stop, failure) ||
      !ToAnsi(account.name.view(), &ansiName, &stop) ||
      (account.typedDomain && !ToAnsi(account.domain.view(), &ansiDomain, &stop))) {
    return stop;
  }
  // The password stays UTF-16 from the window to the LSA store.
  platform::Buffer<char16_t> secret;
  if (!secret.Assign(Func_Reg::FirstLineOf(password))) return AutoLogonStatus::SwitchOnFailed;

  // What stands is read once the lock is held, so that no other switch
  // changes it before this one writes: whether there is anything to do, and
  // the domain a plain name is paired with, in which its password is
  // checked. Both before the logon check, which a refusal or no change
  // need not cost.
  Outcome outcome;
  const bool countAsked = plan.logonCount != 0;
  bool passwordKept = false;
  platform::UniqueSwitchLock lock;
  if (!outcome.Write(SwitchStep::SwitchLock,
                     platform::TakeSwitchLock(kSwitchLockWaitMs, lock.Put()))) {
    outcome.Tell(failure);
    RecordSwitchOn(account, plan, {}, outcome);
    return outcome.Verdict(AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
  }
  WinlogonValues now;
  ReadWinlogonValues(&now);
  if (plan.stands != nullptr && plan.stands(now, userName, secret.view(), plan, &stop)) {
    lock.Reset();
    if (stop != AutoLogonStatus::AlreadyOn) return stop;
    // Nothing written, and the same warnings as the switch that wrote it.
    return Warned(now, AutoLogonStatus::AlreadyOn);
  }
  // A plain name is paired with the domain in force: checked there, and
  // named so on the record.
  platform::Buffer<char16_t> domainInForce;
  if (!account.typedDomain && !account.principal) DomainInForce(now, &domainInForce);
  if (PasswordRefused(account, secret, domainInForce)) return AutoLogonStatus::WrongPassword;

  // Off first and on last: at no instant does Winlogon see "1" beside a
  // name or password of another switch, whatever stops the steps between;
  // and no other switch writes between them while the lock is held.
  if (outcome.Write(SwitchStep::SwitchOff, WriteWinlogon("AutoAdminLogon", "0"))) {
    bool stored = false;
    const bool written =
        DeleteClearTextPasswords(&outcome) &&
        (!account.typedDomain ||
         outcome.Write(SwitchStep::WriteDomain,
                       WriteWinlogon("DefaultDomainName", ansiDomain.view()))) &&
        outcome.Write(SwitchStep::WriteUserName,
                      WriteWinlogon("DefaultUserName", ansiName.view())) &&
        (stored = outcome.Write(SwitchStep::StoreSecret, StorePasswordSecret(secret.view()))) &&
        (plan.logOnAgainAfterLogOff
             ? outcome.Write(SwitchStep::WriteForce, WriteWinlogon("ForceAutoLogon", "1"))
             // The window leaves an earlier "1" as it was; an exact state does not.
             : !plan.asAsked ||
                   outcome.Delete(SwitchStep::DeleteForce, DeleteWinlogon("ForceAutoLogon"))) &&
        // A count left by another tool would switch auto-logon off again
        // after a few start-ups; one asked for is written last but the "1".
        (countAsked
             ? outcome.Write(SwitchStep::WriteLogonCount, WriteLogonCount(plan.logonCount))
             : outcome.Delete(SwitchStep::DeleteLogonCount, DeleteWinlogon("AutoLogonCount"))) &&
        outcome.Write(SwitchStep::SwitchOn, WriteWinlogon("AutoAdminLogon", "1"));
    // Auto-logon is off: a password stored for it has no use, and a count
    // asked for would end a later switch early. (When "0" itself was
    // refused, nothing changed, and the switch in force keeps its password.)
    if (!written) {
      Outcome rollBack;
      passwordKept = !DeletePasswordSecret(SwitchStep::DeleteSecret, &rollBack) && stored;
      if (countAsked) {
        rollBack.Delete(SwitchStep::DeleteLogonCount, DeleteWinlogon("AutoLogonCount"));
      }
    }
  }
  lock.Reset();
  outcome.Tell(failure);
  if (failure != nullptr) failure->newPasswordKept = passwordKept;
  RecordSwitchOn(account, plan, domainInForce.view(), outcome);
  if (outcome.Failed()) {
    return outcome.Verdict(AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
  }
  return Warned(now, AutoLogonStatus::SwitchedOn);
}

AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff, SwitchFailure* failure) {
  SwitchPlan plan;
  plan.logOnAgainAfterLogOff = logOnAgainAfterLogOff;
  return SwitchOn(userName, password, plan, failure);
}

platform::Status CheckLogon(const char16_t* user, const char16_t* domain,
                            const char16_t* password) {
  const auto attempt = [&](const char16_t* in) {
    platform::UniqueToken token;
    return platform::LogOnUser(user, in, password, token.Put());
  };
  platform::Status answer = attempt(domain);
  // A Microsoft account signs on to this computer under its own domain.
  if (answer == platform::kErrorLogonFailure && domain == nullptr) {
    answer = attempt(u"MicrosoftAccount");
  }
  return answer;
}

AutoLogonStatus ApplyAutoLogon(std::string_view userName, std::string_view password,
                               bool logOnAgainAfterLogOff) {
  if (userName.empty()) return AutoLogonStatus::EmptyUserName;
  platform::Buffer<char16_t> wideName;
  platform::Buffer<char16_t> widePassword;
  if (platform::AnsiToWide(userName, &wideName) != platform::kErrorSuccess ||
      platform::AnsiToWide(password, &widePassword) != platform::kErrorSuccess) {
    return AutoLogonStatus::SwitchOnFailed;
  }
  return ApplyAutoLogonW(wideName.view(), widePassword.view(), logOnAgainAfterLogOff);
}

AutoLogonStatus CancelAutoLogon(SwitchFailure* failure) { return SwitchOff(nullptr, failure); }

AutoLogonStatus SwitchOff(OffCheck alreadyOff, SwitchFailure* failure) {
  if (failure != nullptr) *failure = SwitchFailure{};
  Outcome outcome;
  platform::UniqueSwitchLock lock;
  if (!outcome.Write(SwitchStep::SwitchLock,
                     platform::TakeSwitchLock(kSwitchLockWaitMs, lock.Put()))) {
    outcome.Tell(failure);
    SwitchFailure first;
    outcome.Tell(&first);
    RecordSwitchOff(first);
    return outcome.Verdict(AutoLogonStatus::SwitchedOff, AutoLogonStatus::SwitchOffFailed);
  }
  if (alreadyOff != nullptr) {
    WinlogonValues now;
    ReadWinlogonValues(&now);
    if (alreadyOff(now)) return AutoLogonStatus::AlreadyOff;
  }
  // Removing the password while "1" stands would make the next start-up
  // try a logon that fails. "0" is written as text over a "1" of either type.
  if (outcome.Write(SwitchStep::SwitchOff, WriteWinlogon("AutoAdminLogon", "0"))) {
    outcome.Delete(SwitchStep::DeleteForce, DeleteWinlogon("ForceAutoLogon"));
    // Nothing needs the password once auto-logon is off; a stored one with
    // no use is what attack tools look for.
    DeletePasswordSecret(SwitchStep::DeleteSecret, &outcome);
    DeleteClearTextPasswords(&outcome);
  }
  outcome.Tell(failure);
  SwitchFailure first;
  outcome.Tell(&first);
  RecordSwitchOff(first);
  return outcome.Verdict(AutoLogonStatus::SwitchedOff, AutoLogonStatus::SwitchOffFailed);
}

bool IsThisComputer(std::u16string_view domain) {
  if (domain.empty() || domain == u".") return true;
  platform::Buffer<char16_t> computer;
  return platform::ComputerName(kThisComputer, &computer) == platform::kErrorSuccess &&
         platform::EqualNoCase(computer.view(), domain);
}

platform::Buffer<char16_t> ForeignDefaultDomain() {
  WinlogonValues now;
  ReadWinlogonValues(&now);
  platform::Buffer<char16_t> domain;
  if (now.hasDomainName && !IsThisComputer(now.domainName.view())) {
    domain.Assign(now.domainName.view());
  }
  return domain;
}

bool LegalNoticeStopsAutoLogon(const WinlogonValues& winlogon) {
  return winlogon.legalNotice || PolicyLegalNotice();
}

bool LegalNoticeStopsAutoLogon() {
  WinlogonValues now;
  ReadWinlogonValues(&now);
  return LegalNoticeStopsAutoLogon(now);
}

}  // namespace autologon
