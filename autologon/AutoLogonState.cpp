#include "AutoLogonState.h"

#include "Account.h"
#include "AutoLogon.h"
#include "Laps.h"
#include "Policy.h"
#include "platform/Platform.h"
#include "registry/Func_Reg.h"

#include <cstddef>
#include <string_view>

namespace autologon {

namespace {

using Func_Reg::RegView;

// The values whose place decides whether Winlogon sees them.
constexpr const char* kAutoLogonValues[] = {"AutoAdminLogon", "DefaultUserName",
                                            "DefaultDomainName", "DefaultPassword",
                                            "ForceAutoLogon", "AutoLogonCount"};

// Both paths are read through the 64-bit view: the 32-bit one by its
// physical name, which has no redirection to undergo.
bool Read(const char* path, const char* name, std::uint32_t* type,
          platform::Buffer<char>* data) {
  return static_cast<bool>(Func_Reg::ReadRegValue(path, name, type, data, RegView::Registry64));
}

bool IsString(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// A stored string up to its first NUL (RegQueryValueExA keeps the NUL, and a
// value written by hand may lack it).
std::string_view StringOf(const platform::Buffer<char>& data) {
  const std::string_view bytes = data.view();
  const std::size_t nul = bytes.find('\0');
  return std::string_view(bytes.data(), nul < bytes.size() ? nul : bytes.size());
}

constexpr char kWinlogonSubKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Names in UTF-16, so that they read exactly whatever the code page.
bool ReadString(const char16_t* name, platform::Buffer<char16_t>* text) {
  std::uint32_t type = 0;
  if (!ReadMachineString(kWinlogonSubKey, name, &type, text)) return false;
  if (type != platform::kRegMultiSz) return true;
  text->Clear();
  return false;
}

bool IsOne(const char* name) {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return Read(WinlogonKeyPath, name, &type, &data) && IsString(type) && StringOf(data) == "1";
}

bool Exists(const char* path, const char* name) {
  std::uint32_t type = 0;
  platform::Buffer<char> data;
  return Read(path, name, &type, &data);
}

}  // namespace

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
  return platform::ComputerName(&computer) == platform::kErrorSuccess &&
         EqualNoCase(computer.view(), state.domainName.view());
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
  // Whole days, rounded down, also below zero; in 32 bits, as a 64-bit
  // division would import the compiler's helper from libgcc's DLL.
  constexpr std::uint32_t kDay = 24 * 60 * 60;
  *days = maxAge >= age ? static_cast<std::int32_t>((maxAge - age) / kDay)
                        : -static_cast<std::int32_t>((age - maxAge + kDay - 1) / kDay);
  return true;
}

}  // namespace

void ReadAutoLogonState(AutoLogonState* state) {
  *state = AutoLogonState{};
  state->autoAdminLogon = IsOne("AutoAdminLogon");
  state->hasUserName = ReadString(u"DefaultUserName", &state->userName);
  state->hasDomainName = ReadString(u"DefaultDomainName", &state->domainName);
  state->forceAutoLogon = IsOne("ForceAutoLogon");

  state->hasAutoLogonCount =
      ReadMachineDword(kWinlogonSubKey, "AutoLogonCount", &state->autoLogonCount);

  state->clearTextPassword = Exists(WinlogonKeyPath, "DefaultPassword");
  state->legalNotice = LegalNoticeStopsAutoLogon();
  for (const char* name : kAutoLogonValues) {
    if (Exists(Winlogon32KeyPath, name)) state->wow6432Node = true;
  }

  state->passwordStored = SecretStored();
  state->easPolicy = EasPolicyStopsAutoLogon();
  state->passwordSignInDisabled = PasswordSignInDisabled();
  state->passwordlessSignIn = PasswordlessSignInRequired();
  if (state->hasUserName && IsLocalAccount(*state)) {
    state->hasPasswordExpiresInDays =
        DaysUntilExpiry(state->userName, &state->passwordExpiresInDays);
    ReadAccountFacts(state->userName.c_str(), &state->account);
    state->lapsManaged = LapsManages(state->userName.view());
  }
  platform::UniqueKey winlogon;
  std::uint32_t values = 0;
  state->hasWinlogonChangedAt =
      OpenMachineKey(kWinlogonSubKey, &winlogon) == platform::kErrorSuccess &&
      platform::QueryKeyInfo(winlogon.Get(), &values, &state->winlogonChangedAt) ==
          platform::kErrorSuccess;
  if (!state->hasWinlogonChangedAt) state->winlogonChangedAt = 0;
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
