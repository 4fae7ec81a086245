#include "AutoLogon.h"

#include "platform/Platform.h"
#include "registry/Func_Reg.h"

namespace autologon {

const char WinlogonKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char16_t DefaultPasswordSecretName[] = u"DefaultPassword";

namespace {

using Func_Reg::RegResult;
using Func_Reg::RegView;

// Winlogon is a 64-bit process on 64-bit Windows: without the 64-bit view a
// 32-bit program would write to WOW6432Node, which it never reads.
constexpr RegView kWinlogonView = RegView::Registry64;

// Owns one LSA policy handle.
class ScopedPolicy {
 public:
  ScopedPolicy() = default;
  ScopedPolicy(const ScopedPolicy&) = delete;
  ScopedPolicy& operator=(const ScopedPolicy&) = delete;
  ~ScopedPolicy() {
    if (handle_ != 0) platform::LsaCloseHandle(handle_);
  }
  platform::LsaHandle* Receive() { return &handle_; }
  platform::LsaHandle Get() const { return handle_; }

 private:
  platform::LsaHandle handle_ = 0;
};

// Gathers the results of one action's writes. A failed write does not stop
// the ones after it; it only changes what the action reports.
class Outcome {
 public:
  void Write(platform::Status status) {
    if (status == platform::kErrorSuccess) return;
    failed_ = true;
    if (status == platform::kErrorAccessDenied || status == platform::kStatusAccessDenied) {
      denied_ = true;
    }
  }
  // Removing a value that is already gone leaves the wanted state.
  void Delete(platform::Status status) {
    if (status != platform::kErrorFileNotFound) Write(status);
  }
  AutoLogonStatus Verdict(AutoLogonStatus success, AutoLogonStatus failure) const {
    if (denied_) return AutoLogonStatus::NeedsAdministrator;
    return failed_ ? failure : success;
  }

 private:
  bool failed_ = false;
  bool denied_ = false;
};

platform::Status StorePasswordSecret(std::string_view password) {
  platform::Buffer<char16_t> wide;
  const platform::Status converted =
      platform::AnsiToWide(Func_Reg::FirstLineOf(password), &wide);
  if (converted != platform::kErrorSuccess) return converted;
  ScopedPolicy policy;
  const platform::Status opened =
      platform::LsaOpen(platform::kPolicyCreateSecret, policy.Receive());
  if (opened != platform::kErrorSuccess) return opened;
  return platform::LsaStoreSecret(policy.Get(), DefaultPasswordSecretName, wide.view());
}

platform::Status WriteWinlogon(const char* name, std::string_view value) {
  return Func_Reg::WriteRegString(WinlogonKeyPath, name, value, kWinlogonView).error;
}

platform::Status DeleteWinlogon(const char* name) {
  return Func_Reg::DeleteRegValue(WinlogonKeyPath, name, kWinlogonView).error;
}

struct StatusTexts {
  std::string_view ansi;
  std::u16string_view wide;
};

// Code page 936 bytes, written out so that no source or locale encoding can
// change them. Views of literals: each ends in a NUL.
constexpr StatusTexts kTexts[] = {
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xd3\xc3\xbb\xa7\xb2\xbb\xc4\xdc\xce\xaa\xbf"
       "\xd5\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7cfb\u7edf\u7528\u6237\u4e0d\u80fd\u4e3a\u7a7a\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7cfb\u7edf\u8bbe\u7f6e\u4e3a\u81ea\u52a8\u767b\u5f55\u6267\u884c"
       u"\u6210\u529f\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7cfb\u7edf\u53d6\u6d88\u81ea\u52a8\u767b\u5f55\u6267\u884c\u6210"
       u"\u529f\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd0\xe8\xd2\xaa\xb9\xdc\xc0\xed\xd4\xb1\xc8\xa8\xcf\xde\xa3"
       "\xac\xc7\xeb\xd2\xd4\xb9\xdc\xc0\xed\xd4\xb1\xc9\xed\xb7\xdd\xd4\xcb\xd0\xd0\xa3\xa1",
       u"\u63d0\u793a\uff1a\u9700\u8981\u7ba1\u7406\u5458\u6743\u9650\uff0c\u8bf7\u4ee5\u7ba1"
       u"\u7406\u5458\u8eab\u4efd\u8fd0\u884c\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7cfb\u7edf\u8bbe\u7f6e\u4e3a\u81ea\u52a8\u767b\u5f55\u6267\u884c"
       u"\u5931\u8d25\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7cfb\u7edf\u53d6\u6d88\u81ea\u52a8\u767b\u5f55\u6267\u884c\u5931"
       u"\u8d25\uff01"},
      {"\xcc\xe1\xca\xbe\xa3\xba\xd3\xc3\xbb\xa7\xc3\xfb\xbb\xf2\xc3\xdc\xc2\xeb\xba\xac\xd3"
       "\xd0\xce\xde\xb7\xa8\xb1\xa3\xb4\xe6\xb5\xc4\xd7\xd6\xb7\xfb\xa3\xa1",
       u"\u63d0\u793a\uff1a\u7528\u6237\u540d\u6216\u5bc6\u7801\u542b\u6709\u65e0\u6cd5\u4fdd"
       u"\u5b58\u7684\u5b57\u7b26\uff01"},
};

}  // namespace

std::string_view StatusText(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].ansi;
}
std::u16string_view StatusTextW(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].wide;
}

platform::Buffer<char> InitialUserName() {
  platform::Buffer<char> name;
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
  platform::AnsiToWide(InitialUserName().view(), &wide);
  return wide;
}

AutoLogonStatus ApplyAutoLogon(std::string_view userName, std::string_view password,
                               bool logOnAgainAfterLogOff) {
  if (userName.empty()) return AutoLogonStatus::EmptyUserName;
  Outcome outcome;
  outcome.Write(WriteWinlogon("AutoAdminLogon", "1"));
  outcome.Write(WriteWinlogon("DefaultUserName", userName));
  // The password goes to the LSA store, where Winlogon looks first; a
  // clear-text value beside it would be readable by every local user.
  outcome.Write(StorePasswordSecret(password));
  outcome.Delete(DeleteWinlogon("DefaultPassword"));
  if (logOnAgainAfterLogOff) outcome.Write(WriteWinlogon("ForceAutoLogon", "1"));
  return outcome.Verdict(AutoLogonStatus::SwitchedOn, AutoLogonStatus::SwitchOnFailed);
}

AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff) {
  if (userName.empty()) return AutoLogonStatus::EmptyUserName;
  platform::Buffer<char> ansiName;
  platform::Buffer<char> ansiPassword;
  platform::Status converted = platform::WideToAnsi(userName, &ansiName);
  if (converted == platform::kErrorSuccess) {
    converted = platform::WideToAnsi(password, &ansiPassword);
  }
  if (converted == platform::kErrorNoUnicodeTranslation) {
    return AutoLogonStatus::UnsavableCharacter;
  }
  if (converted != platform::kErrorSuccess) return AutoLogonStatus::SwitchOnFailed;
  return ApplyAutoLogon(ansiName.view(), ansiPassword.view(), logOnAgainAfterLogOff);
}

AutoLogonStatus CancelAutoLogon() {
  Outcome outcome;
  outcome.Write(WriteWinlogon("AutoAdminLogon", "0"));
  outcome.Delete(DeleteWinlogon("ForceAutoLogon"));
  return outcome.Verdict(AutoLogonStatus::SwitchedOff, AutoLogonStatus::SwitchOffFailed);
}

}  // namespace autologon
