// The one logon check, shared by switching on and status --verify.
#include "LogonCheck.h"

namespace autologon {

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

LogonRefusal RefusalOf(std::uint32_t answer) {
  switch (answer) {
    case platform::kErrorLogonFailure: return LogonRefusal::WrongPassword;
    case platform::kErrorAccountDisabled: return LogonRefusal::Disabled;
    case platform::kErrorAccountLockedOut: return LogonRefusal::Locked;
    case platform::kErrorPasswordExpired:
    case platform::kErrorPasswordMustChange: return LogonRefusal::PasswordExpired;
    case platform::kErrorAccountExpired: return LogonRefusal::AccountExpired;
    case platform::kErrorLogonTypeNotGranted: return LogonRefusal::NotGranted;
    default: return LogonRefusal::None;
  }
}

}  // namespace autologon
