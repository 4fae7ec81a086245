// The auto-logon password stored in LSA, and deleted again.
#include "PasswordSecret.h"

namespace autologon {

platform::Status StorePasswordSecret(std::u16string_view password) {
  return WithLsaPolicy(platform::kPolicyCreateSecret, [password](platform::LsaHandle policy) {
    return platform::LsaStoreSecret(policy, kPasswordSecretName, password);
  });
}

platform::Status DeletePasswordSecret() {
  return WithLsaPolicy(platform::kPolicyCreateSecret, [](platform::LsaHandle policy) {
    return platform::LsaDeleteSecret(policy, kPasswordSecretName);
  });
}

}  // namespace autologon
