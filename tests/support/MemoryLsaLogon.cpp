// The in-memory LSA store, logons and the computer name.
#include "MemoryWorld.h"

namespace platform {
Status LsaOpen(std::uint32_t access, LsaHandle* out) {
  *out = {};
  Call call{"LsaOpen", 0, {}, access, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  *out = static_cast<LsaHandle>(W().nextLsa++);
  ++W().openLsa;
  return kErrorSuccess;
}

Status LsaStoreSecret(LsaHandle policy, std::u16string_view name, std::u16string_view data) {
  std::string narrowName;
  for (char16_t c : name) narrowName += static_cast<char>(c);
  Call call{"LsaStoreSecret", Raw(policy), narrowName, 0,
            static_cast<std::uint32_t>(data.size() * sizeof(char16_t)), {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  W().secrets[std::u16string(name)] = std::u16string(data);
  return kErrorSuccess;
}

Status LsaDeleteSecret(LsaHandle policy, std::u16string_view name) {
  std::string narrowName;
  for (char16_t c : name) narrowName += static_cast<char>(c);
  Call call{"LsaDeleteSecret", Raw(policy), narrowName, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const Status rc =
      W().secrets.erase(std::u16string(name)) == 0 ? kErrorFileNotFound : kErrorSuccess;
  W().calls.back().result = rc;
  return rc;
}

void LsaCloseHandle(LsaHandle policy) {
  W().calls.push_back(Call{"LsaClose", Raw(policy), {}, 0, 0, {}, 0});
  if (W().openLsa > 0) --W().openLsa;
}

}  // namespace platform

namespace platform {
namespace {

std::string Narrow(const char16_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

}  // namespace

Status LogOnUser(const char16_t* user, const char16_t* domain, const char16_t* password,
                 Token* out) {
  *out = {};
  const std::string account = domain ? Narrow(domain) + "\\" + Narrow(user) : Narrow(user);
  Call call{"LogonUser", 0, account, domain == nullptr, 0, {}, 0};
  memory::LogonPasswordsGiven().push_back(password ? std::u16string(password) : std::u16string());
  if (Status injected = memory::Record(call)) return injected;
  Status rc = W().logonAnswer;
  if (!W().accounts.empty()) {
    std::string folded = memory::Fold(domain ? Narrow(domain) : "");
    if (folded == ".") folded = memory::Fold(Narrow(W().computerName.c_str()));
    auto it = W().accounts.find({folded, memory::Fold(Narrow(user))});
    const std::u16string typed = password ? std::u16string(password) : std::u16string();
    rc = it != W().accounts.end() && it->second == typed ? kErrorSuccess : kErrorLogonFailure;
  }
  if (rc == kErrorSuccess) {
    *out = static_cast<Token>(W().nextToken++);
    ++W().openTokens;
  }
  W().calls.back().result = rc;
  return rc;
}

void CloseToken(Token token) {
  W().calls.push_back(Call{"CloseToken", Raw(token), {}, 0, 0, {}, 0});
  if (W().openTokens > 0) --W().openTokens;
}

std::uint16_t UserUiLanguage() { return W().uiLanguage; }

Status ComputerName(ComputerNameFormat format, Buffer<char16_t>* name) {
  name->Clear();
  Call call{"ComputerName", 0, {}, static_cast<std::uint32_t>(format), 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const bool virtualName = format == ComputerNameFormat::NetBios && !W().clusterName.empty();
  return name->Assign(virtualName ? W().clusterName : W().computerName) ? kErrorSuccess
                                                                         : kErrorOutOfMemory;
}

}  // namespace platform

namespace platform {
Status LsaSecretSize(LsaHandle policy, std::u16string_view name, std::uint32_t* bytes) {
  *bytes = 0;
  Call call{"LsaSecretSize", Raw(policy), memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().secrets.find(std::u16string(name));
  // STATUS_OBJECT_NAME_NOT_FOUND, as the real layer converts it.
  const Status rc = it == W().secrets.end() ? kErrorFileNotFound : kErrorSuccess;
  if (rc == kErrorSuccess) *bytes = static_cast<std::uint32_t>(it->second.size() * 2);
  W().calls.back().result = rc;
  return rc;
}

Status LsaRetrieveSecret(LsaHandle policy, std::u16string_view name, Buffer<char16_t>* data) {
  data->Clear();
  Call call{"LsaRetrieveSecret", Raw(policy), memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  auto it = W().secrets.find(std::u16string(name));
  Status rc = kErrorFileNotFound;
  if (it != W().secrets.end()) rc = data->Assign(it->second) ? kErrorSuccess : kErrorOutOfMemory;
  W().calls.back().result = rc;
  if (rc == kErrorSuccess) W().secretCopies.push_back(data->data());
  return rc;
}

void WipeSecret(Buffer<char16_t>* copy) {
  // arg1: the buffer is a copy LsaRetrieveSecret handed out, still whole.
  auto& copies = W().secretCopies;
  std::uint32_t handedOut = 0;
  for (auto it = copies.begin(); it != copies.end(); ++it) {
    if (*it == copy->data() && copy->data() != nullptr) {
      handedOut = 1;
      copies.erase(it);
      break;
    }
  }
  W().calls.push_back(Call{"WipeSecret", 0, {}, handedOut, 0, {}, 0});
  if (copy->data() != nullptr) WipeBytes(copy->data(), copy->size() * sizeof(char16_t));
  copy->Clear();
}

}  // namespace platform

// ---------------------------------------------------------------------------
// What the logon check was given.

namespace platform::memory {

std::vector<std::u16string>& LogonPasswordsGiven() {
  static std::vector<std::u16string> passwords;
  return passwords;
}

const std::vector<std::u16string>& LogonPasswords() { return LogonPasswordsGiven(); }

}  // namespace platform::memory
