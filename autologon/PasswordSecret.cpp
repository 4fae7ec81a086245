// The auto-logon password in the LSA store: stored and deleted by both
// programs (PasswordSecretRead.cpp reads it, for velmora-cli alone).
#include "PasswordSecret.h"

namespace autologon {

platform::Status StorePasswordSecret(std::u16string_view password) {
  platform::UniquePolicy policy;
  const platform::Status opened = platform::LsaOpen(platform::kPolicyCreateSecret, policy.Put());
  if (opened != platform::kErrorSuccess) return opened;
  return platform::LsaStoreSecret(policy.Get(), kPasswordSecretName, password);
}

platform::Status DeletePasswordSecret() {
  platform::UniquePolicy policy;
  const platform::Status opened = platform::LsaOpen(platform::kPolicyCreateSecret, policy.Put());
  if (opened != platform::kErrorSuccess) return opened;
  return platform::LsaDeleteSecret(policy.Get(), kPasswordSecretName);
}

}  // namespace autologon
