// The window's interface to the switch: its status texts, the name it
// offers, Apply and Cancel.
#include "AutoLogon.h"

#include "platform/Platform.h"

namespace autologon {

namespace {

struct StatusTexts {
  AutoLogonStatus status;
  std::string_view ansi;
  std::u16string_view wide;
  std::string_view english;  // velmora-cli's, UTF-8
};

// Each text twice: in UTF-16, written as every Chinese text of the sources is
// (UTF-8 source), and in code page 936 for the ANSI callers. Those stay bytes,
// written out, because no compiler turns UTF-8 source into code page 936
// unasked. Views of literals: each ends in a NUL.
constexpr StatusTexts kTexts[] = {
      {AutoLogonStatus::EmptyUserName,
       "\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xd3\xc3\xbb\xa7\xb2\xbb\xc4\xdc\xce\xaa\xbf"
       "\xd5\xa3\xa1",
       u"提示：系统用户不能为空！",
       u8"Note: the system user cannot be empty!"},
      {AutoLogonStatus::SwitchedOn,
       "\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"提示：系统设置为自动登录执行"
       u"成功！",
       u8"Note: setting the system to log on automatically succeeded!"},
      {AutoLogonStatus::SwitchedOff,
       "\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6\xa3\xa1",
       u"提示：系统取消自动登录执行成"
       u"功！",
       u8"Note: cancelling the system's automatic logon succeeded!"},
      {AutoLogonStatus::NeedsAdministrator,
       "\xcc\xe1\xca\xbe\xa3\xba\xd0\xe8\xd2\xaa\xb9\xdc\xc0\xed\xd4\xb1\xc8\xa8\xcf\xde\xa3"
       "\xac\xc7\xeb\xd2\xd4\xb9\xdc\xc0\xed\xd4\xb1\xc9\xed\xb7\xdd\xd4\xcb\xd0\xd0\xa3\xa1",
       u"提示：需要管理员权限，请以管"
       u"理员身份运行！",
       u8"Note: administrator rights are needed, please run as administrator!"},
      {AutoLogonStatus::SwitchOnFailed,
       "\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc9\xe8\xd6\xc3\xce\xaa\xd7\xd4\xb6\xaf\xb5"
       "\xc7\xc2\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"提示：系统设置为自动登录执行"
       u"失败！",
       u8"Note: setting the system to log on automatically failed!"},
      {AutoLogonStatus::SwitchOffFailed,
       "\xcc\xe1\xca\xbe\xa3\xba\xcf\xb5\xcd\xb3\xc8\xa1\xcf\xfb\xd7\xd4\xb6\xaf\xb5\xc7\xc2"
       "\xbc\xd6\xb4\xd0\xd0\xca\xa7\xb0\xdc\xa3\xa1",
       u"提示：系统取消自动登录执行失"
       u"败！",
       u8"Note: cancelling the system's automatic logon failed!"},
      {AutoLogonStatus::UnsavableCharacter,
       "\xcc\xe1\xca\xbe\xa3\xba\xd3\xc3\xbb\xa7\xc3\xfb\xba\xac\xd3\xd0\xce\xde\xb7\xa8\xb1"
       "\xa3\xb4\xe6\xb5\xc4\xd7\xd6\xb7\xfb\xa3\xa1",
       u"提示：用户名含有无法保存的字"
       u"符！",
       u8"Note: the user name holds a character that cannot be saved!"},
      {AutoLogonStatus::WrongPassword,
       "\xcc\xe1\xca\xbe\xa3\xba\xd3\xc3\xbb\xa7\xc3\xfb\xbb\xf2\xc3\xdc\xc2\xeb\xb2\xbb\xd5"
       "\xfd\xc8\xb7\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：用户名或密码不正确，未"
       u"做更改！",
       u8"Note: the user name or password is incorrect, nothing was changed!"},
      {AutoLogonStatus::SwitchedOnButNotice,
       "\xcc\xe1\xca\xbe\xa3\xba\xd2\xd1\xc9\xe8\xd6\xc3\xa3\xac\xb5\xab\xb5\xc7\xc2\xbc\xc9"
       "\xf9\xc3\xf7\xbb\xe1\xd7\xe8\xd6\xb9\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xa3\xa1",
       u"提示：已设置，但登录声明会阻"
       u"止自动登录！",
       u8"Note: set, but the logon notice will stop automatic logon!"},
      {AutoLogonStatus::SwitchedOnButPolicy,
       "\xcc\xe1\xca\xbe\xa3\xba\xd2\xd1\xc9\xe8\xd6\xc3\xa3\xac\xb5\xab\xcf\xb5\xcd\xb3"
       "\xb2\xdf\xc2\xd4\xbb\xe1\xd7\xe8\xd6\xb9\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xa3\xa1",
       u"提示：已设置，但系统策略会"
       u"阻止自动登录！",
       u8"Note: set, but a system policy will stop automatic logon!"},
      {AutoLogonStatus::AlreadyOn,
       "\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xb0\xb4\xd2\xaa\xc7"
       "\xf3\xc9\xe8\xd6\xc3\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已按要求设置，未做更改！",
       u8"Note: automatic logon is already set as asked, nothing was changed!"},
      {AutoLogonStatus::AlreadyOff,
       "\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xb9\xd8\xb1\xd5"
       "\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已关闭，未做更改！",
       u8"Note: automatic logon is already off, nothing was changed!"},
      {AutoLogonStatus::ReplaceRefused,
       "\xcc\xe1\xca\xbe\xa3\xba\xd7\xd4\xb6\xaf\xb5\xc7\xc2\xbc\xd2\xd1\xce\xaa\xc6\xe4"
       "\xcb\xfb\xd5\xcb\xbb\xa7\xbf\xaa\xc6\xf4\xa3\xac\xce\xb4\xd7\xf6\xb8\xfc\xb8\xc4\xa3\xa1",
       u"提示：自动登录已为其他账户开启，未做更改！",
       u8"Note: automatic logon is on for another account, nothing was changed!"},
};
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == kAutoLogonStatusCount,
              "one text for every status");
constexpr bool TextsInOrder() {
  for (std::size_t i = 0; i < kAutoLogonStatusCount; ++i) {
    if (static_cast<std::size_t>(kTexts[i].status) != i) return false;
  }
  return true;
}
static_assert(TextsInOrder(), "rows follow the enumeration");

}  // namespace

std::string_view StatusText(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].ansi;
}
std::u16string_view StatusTextW(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].wide;
}
std::string_view StatusTextEnglish(AutoLogonStatus status) {
  return kTexts[static_cast<std::size_t>(status)].english;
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
