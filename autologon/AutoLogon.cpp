// The window's interface to the switch: its status texts, the name it
// offers, Apply and Cancel.
#include "AutoLogon.h"

#include "platform/Platform.h"

namespace autologon {

namespace {

// The window's texts alone: the English ones stay out of its bytes.
constexpr StatusColumn<std::u16string_view> kChinese =
    ColumnOf<std::u16string_view>([](const StatusRow& row) { return row.chinese; });

}  // namespace

std::u16string_view StatusTextW(AutoLogonStatus status) { return kChinese[status]; }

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

AutoLogonStatus ApplyAutoLogonW(std::u16string_view userName, std::u16string_view password,
                                bool logOnAgainAfterLogOff, SwitchFailure* failure) {
  SwitchOnRequest request;
  request.userName = userName;
  request.password = password;
  request.logOnAgainAfterLogOff = logOnAgainAfterLogOff;
  return SwitchOn(request, failure);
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

}  // namespace autologon
