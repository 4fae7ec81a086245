// The actions against the real Winlogon key of the test prefix, read back in
// the 64-bit view that Winlogon reads.
#include "autologon/AutoLogon.h"
#include "autologon/Policy.h"

#include "WineRegistry.h"

#include <windows.h>
#include <ntsecapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using autologon::AutoLogonStatus;
using wine_test::kOurValues;
using wine_test::kWinlogon;
using wine_test::Query;

using testing_support::kPolicy;
using testing_support::Sz;

std::optional<wine_test::StoredValue> Winlogon64(const char* name) {
  // The view is named outright, so the result does not depend on whether the test itself is built
  // as 32-bit or 64-bit.
  return Query(HKEY_LOCAL_MACHINE, kWinlogon, name, KEY_WOW64_64KEY);
}

// The stored bytes, or a marker no real value has, so that a missing value
// fails the comparison instead of being dereferenced.
std::string Data64(const char* name) {
  const auto value = Winlogon64(name);
  return value ? value->data : std::string("<absent>");
}

// Whether this platform's LSA store keeps private data: store a scratch
// secret, then delete it. Wine 8's store is a stub that fails.
bool LsaSecretsWork() {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  // LSA calls return a status in which 0 is success. On failure no policy handle exists, so there
  // is nothing to close.
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) return false;
  wchar_t name[] = L"VelmoraProbe";
  wchar_t data[] = L"probe";
  // Both lengths count bytes, not characters, and only the second includes the terminator: the
  // 12-character name gives 24 and 26.
  LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                         static_cast<USHORT>(sizeof(name)), name};
  LSA_UNICODE_STRING secret{static_cast<USHORT>(sizeof(data) - sizeof(wchar_t)),
                            static_cast<USHORT>(sizeof(data)), data};
  const NTSTATUS stored = LsaStorePrivateData(policy, &key, &secret);
  // A null data pointer deletes the secret. The answer rests on the store alone; the result of
  // this delete is not looked at.
  if (stored == 0) LsaStorePrivateData(policy, &key, nullptr);
  LsaClose(policy);
  return stored == 0;
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameExA(ComputerNamePhysicalNetBIOS, name, &size) ? std::string(name, size) : "";
}

class AutoLogonWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whole switches for names no account has, and the session's user as
    // Wine answers it: only Wine's LogonUserW lets such a name through.
    if (!wine_test::UnderWine()) {
      GTEST_SKIP() << "holds only under Wine: its LogonUserW accepts any name and password";
    }
    Clear();
    secretsWork_ = LsaSecretsWork();
    switchedOn_ = secretsWork_ ? AutoLogonStatus::SwitchedOn : AutoLogonStatus::SwitchOnFailed;
    // What AutoAdminLogon holds after a switch-on that this platform allows.
    on_ = Sz(secretsWork_ ? "1" : "0");
  }
  void TearDown() override {
    if (wine_test::UnderWine()) Clear();
  }

  static void Clear() {
    // The notice values under the policy key are not covered by this call and are removed one by
    // one below.
    wine_test::DeleteOurValues();
    for (const char* name : {"LegalNoticeCaption", "LegalNoticeText"}) {
      wine_test::DeleteValue(HKEY_LOCAL_MACHINE, kPolicy, name, KEY_WOW64_64KEY);
    }
  }

  static void ExpectNothingIn32BitView() {
    // A value here would mean a write went out without the 64-bit view flag and was redirected.
    for (const char* name : kOurValues) {
      EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kWinlogon, name, KEY_WOW64_32KEY).has_value())
          << name << " landed under Wow6432Node";
    }
  }

  bool secretsWork_ = false;
  AutoLogonStatus switchedOn_ = AutoLogonStatus::SwitchOnFailed;
  std::string on_;
};

// Where the LSA store fails, the switch stops there with auto-logon off: "on"
// with no stored password would make Windows try a logon that cannot
// succeed. Clear-text passwords go first, in both views.
// What the switch asks of a notice, with Winlogon's values read as it reads them.
bool NoticeStopsAutoLogon() {
  autologon::WinlogonValues now;
  autologon::ReadWinlogonValues(&now);
  return autologon::LegalNoticeStopsAutoLogon(now);
}

// Where the LSA store fails, the switch stops there with auto-logon off: "on"
// with no stored password would make Windows try a logon that cannot
// succeed. Clear-text passwords go first, in both views.
TEST_F(AutoLogonWineTest, ApplyEndsOnOnlyWhereThePasswordWasStored) {
  // Both views get a clear-text password in advance, so that its removal can be observed and not
  // merely its absence.
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "old clear text",
                       KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "32-bit clear text",
                       KEY_WOW64_32KEY);
  HKEY key = nullptr;
  // Opened by hand because the count is a DWORD, which the string helper cannot write. The 64-bit
  // flag is needed here too, or the count could land in the view that is not checked.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD count = 2;
  RegSetValueExA(key, "AutoLogonCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                 sizeof count);
  RegCloseKey(key);

  EXPECT_EQ(autologon::ApplyAutoLogon("alice", "s3cret", true), switchedOn_);

  EXPECT_EQ(Data64("AutoAdminLogon"), on_);
  // Holds in both cases: the user name is written before the password store is tried, so a failed
  // store leaves the new name with auto-logon off.
  EXPECT_EQ(Data64("DefaultUserName"), Sz("alice"));
  EXPECT_EQ(Winlogon64("AutoAdminLogon")->type, static_cast<DWORD>(REG_SZ));
  EXPECT_FALSE(Winlogon64("DefaultPassword").has_value()) << "clear-text password left";
  // These two steps come after the password store. A working store therefore shows both done, and
  // a failing one leaves the seeded count in place and no forced logon.
  if (secretsWork_) {
    EXPECT_EQ(Data64("ForceAutoLogon"), Sz("1"));
    EXPECT_FALSE(Winlogon64("AutoLogonCount").has_value()) << "a stale count would end it";
  } else {
    // Nothing after the failed store.
    EXPECT_FALSE(Winlogon64("ForceAutoLogon").has_value());
    EXPECT_TRUE(Winlogon64("AutoLogonCount").has_value());
  }
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, DomainFormsAreWrittenAsWindowsPairsThem) {
  // A backslash splits domain from name, and a dot before it stands for this computer. A name with
  // an at sign stays whole and gets no domain value, which the absent marker from Data64
  // expresses.
  const struct {
    const char16_t* typed;
    std::string domain;
    std::string name;
  } forms[] = {
      {u"CORP\\bob", Sz("CORP"), Sz("bob")},
      {u".\\carol", Sz(ComputerName()), Sz("carol")},
      {u"dave@example.test", "<absent>", Sz("dave@example.test")},
  };
  // An empty computer name would turn the expected domain of the dot form into an empty string and
  // make that case meaningless.
  ASSERT_FALSE(ComputerName().empty());
  for (const auto& form : forms) {
    // Without this the domain written for one form would still be there for the next, and the last
    // form expects none.
    Clear();
    EXPECT_EQ(autologon::ApplyAutoLogonW(form.typed, u"pw", false), switchedOn_);
    EXPECT_EQ(Data64("DefaultDomainName"), form.domain);
    EXPECT_EQ(Data64("DefaultUserName"), form.name);
    EXPECT_EQ(Data64("AutoAdminLogon"), on_);
  }
  ExpectNothingIn32BitView();
}

// The password never goes through the ANSI code page, so one that the code
// page cannot hold is no reason to refuse.
TEST_F(AutoLogonWineTest, PasswordTheCodePageCannotHoldIsAccepted) {
  // The first character is Thai and the last needs two UTF-16 units. The password goes to the
  // secret store as wide text, so neither has to fit the code page.
  EXPECT_EQ(autologon::ApplyAutoLogonW(u"alice", u"\u0e01密\U0001F600", false), switchedOn_);
  EXPECT_EQ(Data64("DefaultUserName"), Sz("alice"));
  // The same Thai character in the user name is refused, because the name is stored as ANSI text.
  EXPECT_EQ(autologon::ApplyAutoLogonW(u"\u0e01", u"pw", false),
            AutoLogonStatus::UnsavableCharacter);
  EXPECT_EQ(Data64("DefaultUserName"), Sz("alice")) << "a refused name writes nothing";
}

TEST_F(AutoLogonWineTest, ApplyWithoutTheOptionKeepsAnEarlierForceAutoLogon) {
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "ForceAutoLogon", "1", KEY_WOW64_64KEY);
  // False means leave the forced logon as it is, not switch it off. The status is not compared;
  // the checks below hold with or without a working secret store, as the name is written before
  // it.
  autologon::ApplyAutoLogon("bob", "", false);
  EXPECT_EQ(Data64("DefaultUserName"), Sz("bob"));
  EXPECT_EQ(Data64("ForceAutoLogon"), Sz("1"));
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, CancelSwitchesOffAndLeavesNoPasswordBehind) {
  // The switched-on state is written directly, so cancelling can be tested even where a real
  // switch-on would stop at the password store.
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "AutoAdminLogon", "1", KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultUserName", "alice",
                       KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "clear",
                       KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "ForceAutoLogon", "1", KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "clear32",
                       KEY_WOW64_32KEY);
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  // Switching off writes "0" and does not delete the value, while the forced logon and the
  // clear-text password are removed. The user name stays for the next switch-on.
  EXPECT_EQ(Data64("AutoAdminLogon"), Sz("0"));
  EXPECT_FALSE(Winlogon64("ForceAutoLogon").has_value());
  EXPECT_FALSE(Winlogon64("DefaultPassword").has_value()) << "clear-text password left";
  EXPECT_EQ(Data64("DefaultUserName"), Sz("alice"));
  // Again, with everything already gone.
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, LogonNoticeUnderEitherKeyIsFound) {
  EXPECT_FALSE(NoticeStopsAutoLogon());
  wine_test::SetString(HKEY_LOCAL_MACHINE, kPolicy, "LegalNoticeText", "", KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "LegalNoticeCaption", "Notice",
                       KEY_WOW64_32KEY);
  EXPECT_FALSE(NoticeStopsAutoLogon()) << "empty, or where Winlogon never looks";
  wine_test::DeleteValue(HKEY_LOCAL_MACHINE, kWinlogon, "LegalNoticeCaption", KEY_WOW64_32KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kPolicy, "LegalNoticeText", "Authorised use only",
                       KEY_WOW64_64KEY);
  EXPECT_TRUE(NoticeStopsAutoLogon());
  wine_test::DeleteValue(HKEY_LOCAL_MACHINE, kPolicy, "LegalNoticeText", KEY_WOW64_64KEY);
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "LegalNoticeCaption", "Notice",
                       KEY_WOW64_64KEY);
  EXPECT_TRUE(NoticeStopsAutoLogon());
  if (secretsWork_) {
    EXPECT_EQ(autologon::ApplyAutoLogon("alice", "pw", false),
              AutoLogonStatus::SwitchedOnButNotice);
  }
}

TEST_F(AutoLogonWineTest, EmptyUserNameWritesNothing) {
  // The force option is on, so a check made too late would leave more than one value behind for
  // the loop to find.
  EXPECT_EQ(autologon::ApplyAutoLogon("", "pw", true), AutoLogonStatus::EmptyUserName);
  for (const char* name : kOurValues) EXPECT_FALSE(Winlogon64(name).has_value()) << name;
}

// The session's user, which Wine answers with its own user (GetUserNameW's)
// whatever "UserName" holds: the variable changed or unset offers the same.
TEST_F(AutoLogonWineTest, InitialUserNameIsTheSessionsUserNotTheVariable) {
  wchar_t user[256 + 1] = {};
  DWORD size = sizeof user / sizeof user[0];
  ASSERT_TRUE(GetUserNameW(user, &size));
  const std::u16string sessionUser(reinterpret_cast<const char16_t*>(user));
  ASSERT_FALSE(sessionUser.empty());
  for (const char* variable : {"carol", "ADMIN_carol", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(variable != nullptr ? variable : "unset");
    ASSERT_TRUE(SetEnvironmentVariableA("UserName", variable) || variable == nullptr);
    EXPECT_TRUE(autologon::InitialUserNameW().view() == sessionUser);
    platform::Buffer<char16_t> wide;
    ASSERT_EQ(platform::AnsiToWide(autologon::InitialUserName().view(), &wide),
              platform::kErrorSuccess);
    EXPECT_TRUE(wide.view() == sessionUser);
  }
}

}  // namespace
