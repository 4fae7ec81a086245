// Reads of the auto-logon password's secret.
#include "SecretReader.h"

#include "PasswordSecret.h"

namespace autologon {

Known PasswordSecretStored() {
  bool opened = false;
  const platform::Status rc =
      WithLsaPolicy(platform::kPolicyGetPrivateInformation, [&opened](platform::LsaHandle policy) {
        opened = true;
        std::uint32_t bytes = 0;
        return platform::LsaSecretSize(policy, kPasswordSecretName, &bytes);
      });
  if (rc == platform::kErrorSuccess) return Known::Yes;
  return opened && rc == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
}

platform::Status ReadPasswordSecret(platform::Buffer<char16_t>* password) {
  const platform::Status read =
      WithLsaPolicy(platform::kPolicyGetPrivateInformation, [password](platform::LsaHandle policy) {
        return platform::LsaRetrieveSecret(policy, kPasswordSecretName, password);
      });
  if (read != platform::kErrorSuccess) platform::WipeSecret(password);
  return read;
}

bool IsRestartSignOnToken(std::u16string_view secret) {
  constexpr std::u16string_view kTokenPrefix = u"_TBAL_";
  return secret.size() >= kTokenPrefix.size() &&
         std::u16string_view(secret.data(), kTokenPrefix.size()) == kTokenPrefix;
}

Known SecretIsRestartSignOnToken() {
  platform::Buffer<char16_t> secret;
  const platform::Status read = ReadPasswordSecret(&secret);
  if (read != platform::kErrorSuccess) {
    return read == platform::kErrorFileNotFound ? Known::No : Known::Unknown;
  }
  const bool token = IsRestartSignOnToken(secret.view());
  platform::WipeSecret(&secret);
  return token ? Known::Yes : Known::No;
}

}  // namespace autologon
