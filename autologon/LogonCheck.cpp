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
    case 1326: return LogonRefusal::WrongPassword;    // ERROR_LOGON_FAILURE
    case 1331: return LogonRefusal::Disabled;         // ERROR_ACCOUNT_DISABLED
    case 1909: return LogonRefusal::Locked;           // ERROR_ACCOUNT_LOCKED_OUT
    case 1330:                                        // ERROR_PASSWORD_EXPIRED
    case 1907: return LogonRefusal::PasswordExpired;  // ERROR_PASSWORD_MUST_CHANGE
    case 1793: return LogonRefusal::AccountExpired;   // ERROR_ACCOUNT_EXPIRED
    case 1385: return LogonRefusal::NotGranted;       // ERROR_LOGON_TYPE_NOT_GRANTED
    default: return LogonRefusal::None;
  }
}

}  // namespace autologon
