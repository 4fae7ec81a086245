// The actions against the real Winlogon key of the test prefix.
#include "autologon/AutoLogon.h"

#include "WineRegistry.h"

#include <windows.h>
#include <ntsecapi.h>

#include <gtest/gtest.h>

namespace {

using autologon::AutoLogonStatus;
using wine_test::Query;

using wine_test::kOurValues;
using wine_test::kWinlogon;

std::optional<wine_test::StoredValue> Winlogon64(const char* name) {
  return Query(HKEY_LOCAL_MACHINE, kWinlogon, name, KEY_WOW64_64KEY);
}

// What this Wine answers when asked to store LSA private data: the program
// must report exactly that, and a stub's failure is never success.
bool LsaSecretsWork() {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) return false;
  wchar_t name[] = L"VelmoraProbe";
  LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                         static_cast<USHORT>(sizeof(name)), name};
  const NTSTATUS stored = LsaStorePrivateData(policy, &key, nullptr);
  LsaClose(policy);
  return stored == 0;
}

// The stored bytes, or a marker no real value has, so that a missing value
// fails the comparison instead of being dereferenced.
std::string Data64(const char* name) {
  const auto value = Winlogon64(name);
  return value ? value->data : std::string("<absent>");
}

class AutoLogonWineTest : public ::testing::Test {
 protected:
  void SetUp() override { wine_test::DeleteOurValues(); }
  void TearDown() override { wine_test::DeleteOurValues(); }

  static void ExpectNothingIn32BitView() {
    for (const char* name : kOurValues) {
      EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kWinlogon, name, KEY_WOW64_32KEY).has_value())
          << name << " landed under Wow6432Node";
    }
  }
};

TEST_F(AutoLogonWineTest, ApplyLandsInThe64BitWinlogonKey) {
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "old clear text",
                       KEY_WOW64_64KEY);
  const AutoLogonStatus status = autologon::ApplyAutoLogon("alice", "s3cret", true);
  EXPECT_EQ(status, LsaSecretsWork() ? AutoLogonStatus::SwitchedOn
                                     : AutoLogonStatus::SwitchOnFailed);
  EXPECT_NE(status, AutoLogonStatus::SwitchedOn) << "Wine 8 cannot store LSA secrets";

  const struct {
    const char* name;
    std::string data;
  } expected[] = {{"AutoAdminLogon", std::string("1\0", 2)},
                  {"DefaultUserName", std::string("alice\0", 6)},
                  {"ForceAutoLogon", std::string("1\0", 2)}};
  for (const auto& e : expected) {
    const auto value = Winlogon64(e.name);
    ASSERT_TRUE(value.has_value()) << e.name;
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ)) << e.name;
    EXPECT_EQ(value->data, e.data) << e.name;
  }
  EXPECT_FALSE(Winlogon64("DefaultPassword").has_value()) << "clear-text password left";
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, ApplyWithoutTheOptionKeepsAnEarlierForceAutoLogon) {
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, "ForceAutoLogon", "1", KEY_WOW64_64KEY);
  autologon::ApplyAutoLogon("bob", "", false);
  EXPECT_EQ(Data64("DefaultUserName"), std::string("bob\0", 4));
  EXPECT_EQ(Data64("ForceAutoLogon"), std::string("1\0", 2));
  EXPECT_FALSE(Winlogon64("DefaultPassword").has_value());
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, CancelSwitchesOffTwiceAndKeepsTheUserName) {
  autologon::ApplyAutoLogon("alice", "pw", true);
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  EXPECT_EQ(Data64("AutoAdminLogon"), std::string("0\0", 2));
  EXPECT_FALSE(Winlogon64("ForceAutoLogon").has_value());
  EXPECT_EQ(Data64("DefaultUserName"), std::string("alice\0", 6));
  EXPECT_EQ(autologon::CancelAutoLogon(), AutoLogonStatus::SwitchedOff);
  ExpectNothingIn32BitView();
}

TEST_F(AutoLogonWineTest, EmptyUserNameWritesNothing) {
  EXPECT_EQ(autologon::ApplyAutoLogon("", "pw", true), AutoLogonStatus::EmptyUserName);
  for (const char* name : kOurValues) EXPECT_FALSE(Winlogon64(name).has_value()) << name;
}

TEST_F(AutoLogonWineTest, InitialUserNameComesFromTheEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableA("UserName", "carol"));
  EXPECT_EQ(autologon::InitialUserName().view(), "carol");
  ASSERT_TRUE(SetEnvironmentVariableA("UserName", nullptr));
  EXPECT_EQ(autologon::InitialUserName().view(), "");
}

}  // namespace
