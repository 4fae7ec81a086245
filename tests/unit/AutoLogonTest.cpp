#include "autologon/AutoLogon.h"

#include "Cp936.h"
#include "platform/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace mem = platform::memory;
using autologon::AutoLogonStatus;
using testing_support::Utf8ToCp936;
using testing_support::Utf8ToUtf16;

const std::string kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const std::string kWinlogon32 =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

std::optional<mem::Value> Winlogon(const std::string& name) {
  return mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
}

// The stored bytes, or a marker no real value has.
std::string Data(const std::string& name) {
  const auto value = Winlogon(name);
  return value ? value->data : std::string("<absent>");
}

class AutoLogonTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
  }
};

// (op, name) of every registry and LSA call, in order.
std::vector<std::pair<std::string, std::string>> Sequence() {
  std::vector<std::pair<std::string, std::string>> seq;
  for (const auto& call : mem::StoreCalls()) seq.emplace_back(call.op, call.name);
  return seq;
}

TEST_F(AutoLogonTest, StatusTextsAreTheCodePage936Bytes) {
  const std::vector<std::pair<AutoLogonStatus, std::string>> texts = {
      {AutoLogonStatus::EmptyUserName, "提示：系统用户不能为空！"},
      {AutoLogonStatus::SwitchedOn, "提示：系统设置为自动登录执行成功！"},
      {AutoLogonStatus::SwitchedOff, "提示：系统取消自动登录执行成功！"},
      {AutoLogonStatus::NeedsAdministrator, "提示：需要管理员权限，请以管理员身份运行！"},
      {AutoLogonStatus::SwitchOnFailed, "提示：系统设置为自动登录执行失败！"},
      {AutoLogonStatus::SwitchOffFailed, "提示：系统取消自动登录执行失败！"},
      {AutoLogonStatus::UnsavableCharacter, "提示：用户名或密码含有无法保存的字符！"},
  };
  for (const auto& [status, utf8] : texts) {
    EXPECT_EQ(autologon::StatusText(status), Utf8ToCp936(utf8)) << utf8;
    EXPECT_TRUE(autologon::StatusTextW(status) == Utf8ToUtf16(utf8)) << utf8;
  }
}

class EmptyNameTest : public AutoLogonTest,
                      public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(EmptyNameTest, IsRefusedWithoutAnyPlatformCall) {
  const auto& [password, again] = GetParam();
  EXPECT_EQ(autologon::ApplyAutoLogon("", password, again), AutoLogonStatus::EmptyUserName);
  EXPECT_EQ(autologon::ApplyAutoLogonW(u"", Utf8ToUtf16(password), again),
            AutoLogonStatus::EmptyUserName);
  EXPECT_TRUE(mem::Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, EmptyNameTest,
                         ::testing::Combine(::testing::Values("", "secret"),
                                            ::testing::Bool()));

TEST_F(AutoLogonTest, ApplyWritesInOrderInThe64BitView) {
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultPassword", 1, Sz("old"));
  ASSERT_EQ(autologon::ApplyAutoLogon("alice", "pw", true), AutoLogonStatus::SwitchedOn);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"RegCreateKey", kWinlogon},   {"RegSetValue", "AutoAdminLogon"}, {"RegCloseKey", ""},
      {"RegCreateKey", kWinlogon},   {"RegSetValue", "DefaultUserName"}, {"RegCloseKey", ""},
      {"LsaOpen", ""},               {"LsaStoreSecret", "DefaultPassword"}, {"LsaClose", ""},
      {"RegOpenKey", kWinlogon},     {"RegDeleteValue", "DefaultPassword"}, {"RegCloseKey", ""},
      {"RegCreateKey", kWinlogon},   {"RegSetValue", "ForceAutoLogon"},  {"RegCloseKey", ""},
  };
  EXPECT_EQ(Sequence(), expected);
  for (const auto& call : mem::StoreCalls()) {
    if (call.op == "RegCreateKey") {
      EXPECT_EQ(call.arg2, 0x20106u);
    } else if (call.op == "RegOpenKey") {
      EXPECT_EQ(call.arg1, 0x20106u);
    } else if (call.op == "LsaOpen") {
      EXPECT_EQ(call.arg1, 0x20u) << "POLICY_CREATE_SECRET";
    }
  }
  EXPECT_EQ(Data("AutoAdminLogon"), Sz("1"));
  EXPECT_EQ(Data("DefaultUserName"), Sz("alice"));
  EXPECT_EQ(Data("ForceAutoLogon"), Sz("1"));
  EXPECT_FALSE(Winlogon("DefaultPassword").has_value()) << "clear-text password left";
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon32).empty());
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"pw"));
}

TEST_F(AutoLogonTest, ApplyWithoutTheOptionLeavesForceAutoLogonAlone) {
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "ForceAutoLogon", 1, Sz("1"));
  ASSERT_EQ(autologon::ApplyAutoLogon("alice", "pw", false), AutoLogonStatus::SwitchedOn);
  const auto seq = Sequence();
  ASSERT_EQ(seq.size(), 12u);
  EXPECT_EQ(seq.back(), std::make_pair(std::string("RegCloseKey"), std::string()));
  for (const auto& call : mem::StoreCalls()) EXPECT_NE(call.name, "ForceAutoLogon");
  EXPECT_EQ(Data("ForceAutoLogon"), Sz("1")) << "an earlier value must survive";
}

TEST_F(AutoLogonTest, PasswordGoesToTheSecretStoreAndNeverIntoAValue) {
  const std::string password = "p\xd6\xd0w";  // "p中w" in code page 936
  ASSERT_EQ(autologon::ApplyAutoLogon("alice", password + "\r\nrest", true),
            AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"p\u4e2dw"));
  for (const auto& call : mem::Calls()) {
    EXPECT_EQ(call.data.find(password), std::string::npos) << mem::Describe(call);
    EXPECT_EQ(call.name.find(password), std::string::npos) << mem::Describe(call);
  }
}

TEST_F(AutoLogonTest, EmptyPasswordIsStoredAsAnEmptySecret) {
  ASSERT_EQ(autologon::ApplyAutoLogon("alice", "", false), AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string());
  EXPECT_FALSE(Winlogon("DefaultPassword").has_value());
}

TEST_F(AutoLogonTest, BlankUserNameIsStoredAsTyped) {
  ASSERT_EQ(autologon::ApplyAutoLogon("   ", "pw", false), AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(Data("DefaultUserName"), Sz("   "));
}

TEST_F(AutoLogonTest, CancelSwitchesOffAndKeepsTheAccount) {
  ASSERT_EQ(autologon::ApplyAutoLogon("alice", "pw", true), AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  EXPECT_EQ(Data("AutoAdminLogon"), Sz("0"));
  EXPECT_FALSE(Winlogon("ForceAutoLogon").has_value());
  EXPECT_EQ(Data("DefaultUserName"), Sz("alice"));
  EXPECT_TRUE(mem::GetSecret(u"DefaultPassword").has_value());
  // Again, with ForceAutoLogon already gone: the deletion fails, the state holds.
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  EXPECT_EQ(mem::StoreCalls().at(mem::StoreCalls().size() - 2).result, 2u);
}

TEST_F(AutoLogonTest, CancelOnAMachineThatNeverHadTheKey) {
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  EXPECT_EQ(Data("AutoAdminLogon"), Sz("0"));
}

TEST_F(AutoLogonTest, ReadOnlyWinlogonKeyAsksForAdministratorAndStoresNothing) {
  mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon);
  EXPECT_EQ(autologon::ApplyAutoLogon("alice", "pw", true),
            AutoLogonStatus::NeedsAdministrator);
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::NeedsAdministrator);
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon).empty());
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon32).empty());
}

TEST_F(AutoLogonTest, SecretStoreFailureIsReportedAndTheRestStillWritten) {
  mem::FailCall(5, platform::kStatusObjectNameNotFound);  // LsaStoreSecret, as Wine answers
  EXPECT_EQ(autologon::ApplyAutoLogon("alice", "pw", true), AutoLogonStatus::SwitchOnFailed);
  EXPECT_EQ(Data("ForceAutoLogon"), Sz("1"));
  EXPECT_EQ(Data("AutoAdminLogon"), Sz("1"));
}

TEST_F(AutoLogonTest, UnicodeFieldsAreConvertedToTheAnsiCodePage) {
  ASSERT_EQ(autologon::ApplyAutoLogonW(u"\u5f20\u4e09", u"\u5bc6", false),
            AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(Data("DefaultUserName"), Sz("\xd5\xc5\xc8\xfd"));
  EXPECT_EQ(mem::GetSecret(u"DefaultPassword"), std::u16string(u"\u5bc6"));
}

TEST_F(AutoLogonTest, CharacterTheCodePageCannotHoldRefusesTheWholeAction) {
  for (const auto& [name, password] :
       std::vector<std::pair<std::u16string, std::u16string>>{{u"\u0e01", u"pw"},
                                                              {u"alice", u"p\u0e01"},
                                                              {u"alice", u"\U0001F600"}}) {
    mem::Reset();
    EXPECT_EQ(autologon::ApplyAutoLogonW(name, password, true),
              AutoLogonStatus::UnsavableCharacter);
    EXPECT_TRUE(mem::StoreCalls().empty());
  }
}

// Running out of memory while converting is a failure to report, not a
// character the code page lacks.
TEST_F(AutoLogonTest, ConversionOutOfMemoryIsAFailureNotAnUnsavableCharacter) {
  mem::FailConversions(platform::kErrorOutOfMemory);
  EXPECT_EQ(autologon::ApplyAutoLogonW(u"alice", u"pw", true), AutoLogonStatus::SwitchOnFailed);
  EXPECT_TRUE(mem::StoreCalls().empty());
}

// The password's conversion to UTF-16 failing loses only the secret: the
// clear-text value still goes and the other writes are still made.
TEST_F(AutoLogonTest, PasswordConversionFailureIsReportedAndTheRestStillWritten) {
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultPassword", 1, Sz("old"));
  mem::FailConversions(platform::kErrorOutOfMemory);
  EXPECT_EQ(autologon::ApplyAutoLogon("alice", "pw", true), AutoLogonStatus::SwitchOnFailed);
  EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value());
  EXPECT_EQ(Data("DefaultPassword"), "<absent>");
  EXPECT_EQ(Data("DefaultUserName"), Sz("alice"));
  EXPECT_EQ(Data("ForceAutoLogon"), Sz("1"));
}

TEST_F(AutoLogonTest, InitialUserNameReadsTheEnvironment) {
  EXPECT_EQ(autologon::InitialUserName().view(), "");
  mem::SetEnvVar("USERNAME", "bob");
  EXPECT_EQ(autologon::InitialUserName().view(), "bob");
  const std::string longName(32766, 'n');
  mem::SetEnvVar("UserName", longName);
  EXPECT_EQ(autologon::InitialUserName().view(), longName);
  mem::SetEnvVar("UserName", "\xd5\xc5\xc8\xfd");
  EXPECT_TRUE(autologon::InitialUserNameW().view() == u"\u5f20\u4e09");
  mem::FailConversions(platform::kErrorOutOfMemory);
  EXPECT_TRUE(autologon::InitialUserNameW().empty());
}

}  // namespace
