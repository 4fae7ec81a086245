#include "autologon/AutoLogon.h"

#include "unit/Cp936.h"
#include "support/MemoryPlatform.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace mem = platform::memory;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::kPolicy;
using testing_support::kEasPolicies;
using testing_support::kPasswordProvider;
using testing_support::kPasswordLess;
using testing_support::Sz;
using autologon::AutoLogonStatus;
using testing_support::Utf8ToCp936;
using testing_support::Utf8ToUtf16;

const std::u16string kNoSecret = u"<no secret>";


using mem::Values;
using mem::ValuesOf;

std::u16string Secret() { return mem::GetSecret(u"DefaultPassword").value_or(kNoSecret); }

class AutoLogonTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
    EXPECT_EQ(mem::OpenTokenCount(), 0u) << "a logon token was left open";
  }
};

TEST_F(AutoLogonTest, StatusTextsAreTheCodePage936Bytes) {
  const std::vector<std::pair<AutoLogonStatus, std::string>> texts = {
      {AutoLogonStatus::EmptyUserName, "提示：系统用户不能为空！"},
      {AutoLogonStatus::SwitchedOn, "提示：系统设置为自动登录执行成功！"},
      {AutoLogonStatus::SwitchedOff, "提示：系统取消自动登录执行成功！"},
      {AutoLogonStatus::NeedsAdministrator, "提示：需要管理员权限，请以管理员身份运行！"},
      {AutoLogonStatus::SwitchOnFailed, "提示：系统设置为自动登录执行失败！"},
      {AutoLogonStatus::SwitchOffFailed, "提示：系统取消自动登录执行失败！"},
      {AutoLogonStatus::UnsavableCharacter, "提示：用户名含有无法保存的字符！"},
      {AutoLogonStatus::WrongPassword, "提示：用户名或密码不正确，未做更改！"},
      {AutoLogonStatus::SwitchedOnButNotice, "提示：已设置，但登录声明会阻止自动登录！"},
      {AutoLogonStatus::SwitchedOnButPolicy, "提示：已设置，但系统策略会阻止自动登录！"},
      {AutoLogonStatus::AlreadyOn, "提示：自动登录已按要求设置，未做更改！"},
      {AutoLogonStatus::AlreadyOff, "提示：自动登录已关闭，未做更改！"},
      {AutoLogonStatus::ReplaceRefused, "提示：自动登录已为其他账户开启，未做更改！"},
  };
  ASSERT_EQ(texts.size(), autologon::kAutoLogonStatusCount);
  for (const auto& [status, utf8] : texts) {
    EXPECT_TRUE(autologon::StatusTextW(status) == Utf8ToUtf16(utf8)) << utf8;
    // The status line holds 22 Chinese characters.
    EXPECT_LE(autologon::StatusTextW(status).size(), 22u) << utf8;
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

// Winlogon reads the 64-bit view; nothing lands in the 32-bit one. (The
// order of the writes is held to its invariant by the fault walk.)
TEST_F(AutoLogonTest, ApplyWritesInThe64BitView) {
  ASSERT_EQ(autologon::ApplyAutoLogonW(u"CORP\\alice", u"pw", true),
            AutoLogonStatus::SwitchedOn);
  for (const auto& call : mem::StoreCalls()) {
    if (call.op == "RegCreateKey") {
      EXPECT_EQ(call.arg2, 0x20106u) << "KEY_WRITE, 64-bit view";
    } else if (call.op == "RegOpenKey") {
      EXPECT_NE(call.arg1 & 0x100u, 0u) << "64-bit view";
    }
  }
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon32).empty());
}

// The password is checked before the first write, and never reaches a
// registry value or the record of any call.
TEST_F(AutoLogonTest, PasswordIsCheckedFirstAndOnlyEverStoredAsTheSecret) {
  const std::u16string password = u"p中w";
  ASSERT_EQ(autologon::ApplyAutoLogonW(u"alice", password + u"\r\nrest", true),
            AutoLogonStatus::SwitchedOn);
  const auto calls = mem::StoreCalls();
  ASSERT_FALSE(calls.empty());
  std::size_t logon = calls.size();
  std::size_t firstWrite = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == "LogonUser" && logon == calls.size()) logon = i;
    if (calls[i].op == "RegSetValue" && firstWrite == calls.size()) firstWrite = i;
  }
  EXPECT_LT(logon, firstWrite);
  EXPECT_EQ(Secret(), password);
  const std::string ansi = "p\xd6\xd0w";
  for (const auto& call : mem::Calls()) {
    EXPECT_EQ(call.data.find(ansi), std::string::npos) << mem::Describe(call);
    EXPECT_EQ(call.name.find(ansi), std::string::npos) << mem::Describe(call);
  }
}

// One case: the machine as it was, what the user did, and what Winlogon and
// the LSA store hold afterwards.
struct Case {
  const char* name;
  std::function<void()> before;  // registry values, accounts, failures
  bool apply;                    // Apply, else Cancel
  std::u16string user;
  std::u16string password;
  bool again;
  AutoLogonStatus status;
  Values after;  // every value of the 64-bit Winlogon key
  std::u16string secret;
};

void PrintTo(const Case& tested, std::ostream* out) { *out << tested.name; }

void Set(const std::string& path, const std::string& name, const std::string& data,
         std::uint32_t type = platform::kRegSz) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, type, data);
}

const std::string kCount3("\x03\0\0\0", 4);

// A machine where auto-logon is on with a count, a clear-text password and
// the force flag, as another tool may have left it.
void OnWithLeftovers() {
  Set(kWinlogon, "AutoAdminLogon", Sz("1"));
  Set(kWinlogon, "DefaultUserName", Sz("old"));
  Set(kWinlogon, "DefaultPassword", Sz("clear"));
  Set(kWinlogon, "ForceAutoLogon", Sz("1"));
  Set(kWinlogon, "AutoLogonCount", kCount3, platform::kRegDword);
  mem::SetSecret(u"DefaultPassword", u"old secret");
}

const std::vector<Case>& Cases() {
  const auto nothing = [] {};
  static const std::vector<Case> cases = {
      {"PlainNameOnAFreshMachine", nothing, true, u"alice", u"pw", true,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")},
        {"ForceAutoLogon", Sz("1")}},
       u"pw"},
      {"LeftoversAreClearedAndAnEarlierForceFlagKept", OnWithLeftovers, true, u"alice", u"pw",
       false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")},
        {"ForceAutoLogon", Sz("1")}},
       u"pw"},
      {"DomainFormWritesTheDomain", nothing, true, u"CORP\\bob", u"pw", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("CORP")},
        {"DefaultUserName", Sz("bob")}},
       u"pw"},
      {"DotFormWritesThisComputer", [] { Set(kWinlogon, "DefaultDomainName", Sz("STALE")); },
       true, u".\\bob", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("TESTPC")},
        {"DefaultUserName", Sz("bob")}},
       u"pw"},
      {"PlainNameLeavesAStaleDomainAndIsCheckedInIt",
       [] {
         Set(kWinlogon, "DefaultDomainName", Sz("OLD"));
         mem::AddAccount("OLD", "alice", u"pw");
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("OLD")},
        {"DefaultUserName", Sz("alice")}},
       u"pw"},
      {"PlainNameIsCheckedOnThisComputer", [] { mem::AddAccount("TESTPC", "alice", u"pw"); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"WrongPasswordWritesNothing",
       [] {
         Set(kWinlogon, "AutoAdminLogon", Sz("0"));
         mem::AddAccount("TESTPC", "alice", u"right");
       },
       true, u"alice", u"wrong", true, AutoLogonStatus::WrongPassword,
       {{"AutoAdminLogon", Sz("0")}}, kNoSecret},
      {"WrongPasswordForADomainAccount", [] { mem::AddAccount("CORP", "bob", u"right"); }, true,
       u"CORP\\bob", u"wrong", false, AutoLogonStatus::WrongPassword, {}, kNoSecret},
      {"MicrosoftAccountIsTriedInItsOwnDomain",
       [] {
         Set(kWinlogon, "DefaultDomainName", Sz("OLD"));
         mem::AddAccount("MicrosoftAccount", "dave@outlook.example", u"pw");
       },
       true, u"dave@outlook.example", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("OLD")},
        {"DefaultUserName", Sz("dave@outlook.example")}},
       u"pw"},
      {"MicrosoftAccountWithAWrongPassword",
       [] { mem::AddAccount("MicrosoftAccount", "dave@outlook.example", u"pw"); }, true,
       u"dave@outlook.example", u"nope", false, AutoLogonStatus::WrongPassword, {}, kNoSecret},
      // Only a wrong name or password refuses; the console may allow what
      // a network-style check does not.
      {"BlankPasswordRestrictionDoesNotBlock",
       [] { mem::SetLogonAnswer(1327); /* ERROR_ACCOUNT_RESTRICTION */ }, true, u"alice", u"",
       false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u""},
      {"NoLogonServerDoesNotBlock", [] { mem::SetLogonAnswer(1311); }, true, u"CORP\\bob",
       u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("CORP")},
        {"DefaultUserName", Sz("bob")}},
       u"pw"},
      {"EmptyNameAfterTheDomain", nothing, true, u"CORP\\", u"pw", true,
       AutoLogonStatus::EmptyUserName, {}, kNoSecret},
      {"DotWithNoNameAsksForAName",
       [] { mem::FailEvery("ComputerName", platform::kErrorOutOfMemory); }, true, u".\\", u"pw",
       false, AutoLogonStatus::EmptyUserName, {}, kNoSecret},
      {"EmptyFirstLine", nothing, true, u"\r\nalice", u"pw", true,
       AutoLogonStatus::EmptyUserName, {}, kNoSecret},
      {"BlankNameIsStoredAsTyped", nothing, true, u"   ", u"pw", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("   ")}}, u"pw"},
      {"FirstLineOfNameAndPassword", nothing, true, u"alice\r\nmallory", u"pw\r\nmore", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"ChineseNameInCodePage936", nothing, true, u"张三", u"密", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("\xd5\xc5\xc8\xfd")}}, u"密"},
      {"NameTheCodePageCannotHoldWritesNothing", nothing, true, u"\u0e01", u"pw", true,
       AutoLogonStatus::UnsavableCharacter, {}, kNoSecret},
      {"DomainTheCodePageCannotHoldWritesNothing", nothing, true, u"\u0e01\\bob", u"pw", true,
       AutoLogonStatus::UnsavableCharacter, {}, kNoSecret},
      {"PasswordBeyondTheCodePageIsStoredWhole", nothing, true, u"alice", u"p\u0e01\U0001F600",
       false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"p\u0e01\U0001F600"},
      {"NoticeCaptionUnderWinlogon", [] { Set(kWinlogon, "LegalNoticeCaption", Sz("Notice")); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButNotice,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")},
        {"LegalNoticeCaption", Sz("Notice")}},
       u"pw"},
      {"NoticeTextUnderThePolicyKey",
       [] { Set(kPolicy, "legalnoticetext", std::string("Line\0\0", 6), platform::kRegMultiSz); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButNotice,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"EmptyNoticeStopsNothing",
       [] {
         Set(kWinlogon, "LegalNoticeCaption", Sz(""));
         Set(kPolicy, "LegalNoticeText", Sz(""));
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")},
        {"LegalNoticeCaption", Sz("")}},
       u"pw"},
      // A policy that stops auto-logon turns success into its warning; a
      // logon notice keeps precedence.
      {"EasPolicyWarnsAfterSwitchingOn",
       [] { Set(kEasPolicies, "MinDevicePasswordLength", std::string("\x04\0\0\0", 4),
                platform::kRegDword); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButPolicy,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"PasswordProviderExcludedByPolicyWarns",
       [] { Set(kPolicy, "ExcludedCredentialProviders",
                Sz("{8FD7E19C-3BF7-489B-A72C-846AB3678C96}, {60B78E88-EAD8-445C-9CFD-0B87F74EA6CD}")); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButPolicy,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"PasswordProviderDisabledWarns",
       [] { Set(kPasswordProvider, "Disabled", std::string("\x01\0\0\0", 4),
                platform::kRegDword); },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButPolicy,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"NoticeKeepsPrecedenceOverPolicy",
       [] {
         Set(kWinlogon, "LegalNoticeText", Sz("Notice"));
         Set(kEasPolicies, "AllowSimpleDevicePassword", std::string("\0\0\0\0", 4),
             platform::kRegDword);
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOnButNotice,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")},
        {"LegalNoticeText", Sz("Notice")}},
       u"pw"},
      {"OtherProvidersExcludedOrZeroDisabledStopNothing",
       [] {
         Set(kPolicy, "ExcludedCredentialProviders",
             Sz("{60b78e88-ead8-445c-9cfd-0b87f74ea6ce}"));
         Set(kPasswordProvider, "Disabled", std::string("\0\0\0\0", 4), platform::kRegDword);
         // a value below the key, not under it
         mem::SetValue(mem::kHkeyLocalMachine, std::string(kEasPolicies) + "\\Sub", "Value",
                       platform::kRegSz, Sz("1"));
         Set(kPasswordLess, "DevicePasswordLessBuildVersion", std::string("\x02\0\0\0", 4),
             platform::kRegDword);  // may stop it, not certain: no warning here
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"NoticeOnlyInThe32BitViewIsNotWinlogons",
       [] { Set(kWinlogon32, "LegalNoticeCaption", Sz("Notice")); }, true, u"alice", u"pw",
       false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"ValuesOnlyInThe32BitViewAreNotWinlogons",
       [] {
         Set(kWinlogon32, "AutoAdminLogon", Sz("1"));
         Set(kWinlogon32, "DefaultUserName", Sz("old"));
       },
       false, u"", u"", false, AutoLogonStatus::SwitchedOff, {{"AutoAdminLogon", Sz("0")}},
       kNoSecret},
      // The first failure stops the switch: the count is not reached, and
      // the password stored before (now of no use) is deleted.
      {"SecretStoreFailureLeavesAutoLogonOffAndNoPassword",
       [] {
         OnWithLeftovers();
         // What Wine's stub answers, as the platform hands it on.
         mem::FailEvery("LsaStoreSecret", platform::kErrorFileNotFound);
       },
       true, u"alice", u"pw", true, AutoLogonStatus::SwitchOnFailed,
       {{"AutoAdminLogon", Sz("0")}, {"DefaultUserName", Sz("alice")},
        {"ForceAutoLogon", Sz("1")}, {"AutoLogonCount", kCount3}},
       kNoSecret},
      {"SecretStoreDeniedAsksForAnAdministrator",
       [] { mem::FailEvery("LsaOpen", platform::kErrorAccessDenied); }, true, u"alice", u"pw",
       false, AutoLogonStatus::NeedsAdministrator,
       {{"AutoAdminLogon", Sz("0")}, {"DefaultUserName", Sz("alice")}}, kNoSecret},
      // The first write is refused: nothing is written, no password stored.
      {"ReadOnlyKeyOnApply", [] { mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon); }, true,
       u"alice", u"pw", true, AutoLogonStatus::NeedsAdministrator, {}, kNoSecret},
      {"ClearTextPasswordsInBothViewsAreDeleted",
       [] {
         Set(kWinlogon, "DefaultPassword", Sz("clear"));
         Set(kWinlogon32, "DefaultPassword", Sz("clear32"));
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      // Names Winlogon could not pair: the wrong-name text, nothing written.
      {"NameWithAnEmptyDomainPart", nothing, true, u"\\alice", u"pw", true,
       AutoLogonStatus::WrongPassword, {}, kNoSecret},
      {"NameWithTwoBackslashes", nothing, true, u"A\\b\\c", u"pw", true,
       AutoLogonStatus::WrongPassword, {}, kNoSecret},
      {"ComputerNameUnknownWritesNothing",
       [] { mem::FailEvery("ComputerName", platform::kErrorOutOfMemory); }, true, u".\\bob",
       u"pw", false, AutoLogonStatus::SwitchOnFailed, {}, kNoSecret},
      {"CancelRemovesEveryPassword", OnWithLeftovers, false, u"", u"", false,
       AutoLogonStatus::SwitchedOff,
       {{"AutoAdminLogon", Sz("0")}, {"DefaultUserName", Sz("old")},
        {"AutoLogonCount", kCount3}},
       kNoSecret},
      {"CancelOnAMachineThatNeverHadTheKey", nothing, false, u"", u"", false,
       AutoLogonStatus::SwitchedOff, {{"AutoAdminLogon", Sz("0")}}, kNoSecret},
      {"CancelWhereTheSecretCannotBeDeleted",
       [] {
         OnWithLeftovers();
         mem::FailEvery("LsaDeleteSecret", 31);  // ERROR_GEN_FAILURE
       },
       false, u"", u"", false, AutoLogonStatus::SwitchOffFailed,
       {{"AutoAdminLogon", Sz("0")}, {"DefaultUserName", Sz("old")},
        {"AutoLogonCount", kCount3}},
       u"old secret"},
      // "0" refused: the switch in force keeps its password, rather than
      // stay on with none.
      {"ReadOnlyKeyOnCancel",
       [] {
         OnWithLeftovers();
         mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon);
       },
       false, u"", u"", false, AutoLogonStatus::NeedsAdministrator,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("old")},
        {"DefaultPassword", Sz("clear")}, {"ForceAutoLogon", Sz("1")},
        {"AutoLogonCount", kCount3}},
       u"old secret"},
      {"CancelDeletesClearTextInBothViews",
       [] {
         OnWithLeftovers();
         Set(kWinlogon32, "DefaultPassword", Sz("clear32"));
       },
       false, u"", u"", false, AutoLogonStatus::SwitchedOff,
       {{"AutoAdminLogon", Sz("0")}, {"DefaultUserName", Sz("old")},
        {"AutoLogonCount", kCount3}},
       kNoSecret},
  };
  return cases;
}

class ActionCaseTest : public AutoLogonTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ActionCaseTest, EndsInTheStateItReports) {
  const Case& c = GetParam();
  c.before();
  const AutoLogonStatus status = c.apply
                                     ? autologon::ApplyAutoLogonW(c.user, c.password, c.again)
                                     : autologon::CancelAutoLogon();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(ValuesOf(kWinlogon), c.after);
  EXPECT_TRUE(Secret() == c.secret);
  if (c.status != AutoLogonStatus::NeedsAdministrator) {
    EXPECT_EQ(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon32, "DefaultPassword"), std::nullopt)
        << "a clear-text password left in the 32-bit view";
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& tested) {
  return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionCaseTest, ::testing::ValuesIn(Cases()), CaseName);

// A cluster node: its plain NetBIOS name is the virtual server's, its local
// accounts live under its physical name, which "." and the check of a
// plain name use.
void ClusterNode() {
  mem::SetComputerName(u"NODE1");
  mem::SetClusterName(u"CLUSTER-VS");
  mem::AddAccount("NODE1", "alice", u"pw");
}

const std::vector<Case>& ClusterNodeCases() {
  static const std::vector<Case> cases = {
      {"DotIsThePhysicalName", ClusterNode, true, u".\\alice", u"pw", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("NODE1")},
        {"DefaultUserName", Sz("alice")}},
       u"pw"},
      {"PlainNameIsCheckedUnderThePhysicalName", ClusterNode, true, u"alice", u"pw", false,
       AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"PhysicalNameInForceIsThisComputer",
       [] {
         ClusterNode();
         Set(kWinlogon, "DefaultDomainName", Sz("node1"));
       },
       true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("node1")},
        {"DefaultUserName", Sz("alice")}},
       u"pw"},
      {"WrongPasswordStillRefused", ClusterNode, true, u".\\alice", u"nope", false,
       AutoLogonStatus::WrongPassword, {}, kNoSecret},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ClusterNode, ActionCaseTest, ::testing::ValuesIn(ClusterNodeCases()),
                         CaseName);

// UTF-8 as the ANSI code page ("Beta: use UTF-8 for worldwide language
// support"): the names are written in it, and only what UTF-8 cannot hold
// is refused.
void Utf8CodePage() { mem::SetAnsiCodePage(65001); }

const std::vector<Case>& Utf8CodePageCases() {
  static const std::vector<Case> cases = {
      {"PlainName", Utf8CodePage, true, u"alice", u"pw", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("alice")}}, u"pw"},
      {"ChineseName", Utf8CodePage, true, u"张三", u"密", false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("\xe5\xbc\xa0\xe4\xb8\x89")}},
       u"密"},
      {"ThaiNameAndDomainNoOtherCodePageHoldsBoth", Utf8CodePage, true, u"ไทย\\é", u"pw",
       false, AutoLogonStatus::SwitchedOn,
       {{"AutoAdminLogon", Sz("1")}, {"DefaultDomainName", Sz("\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2")},
        {"DefaultUserName", Sz("\xc3\xa9")}},
       u"pw"},
      {"UnpairedSurrogateWritesNothing", Utf8CodePage, true, std::u16string(u"a\xD800" u"b"), u"pw",
       true, AutoLogonStatus::UnsavableCharacter, {}, kNoSecret},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Utf8CodePage, ActionCaseTest, ::testing::ValuesIn(Utf8CodePageCases()),
                         CaseName);

// The texts in the ANSI code page go the same way; a trail byte 0x5C is
// part of a character, not a domain separator.
TEST_F(AutoLogonTest, AnsiTextsAreSplitByCharacterNotByByte) {
  ASSERT_EQ(autologon::ApplyAutoLogon("\x81\x5c", "p\xd6\xd0w", false),
            AutoLogonStatus::SwitchedOn);
  EXPECT_EQ(ValuesOf(kWinlogon),
            (Values{{"AutoAdminLogon", Sz("1")}, {"DefaultUserName", Sz("\x81\x5c")}}));
  EXPECT_TRUE(Secret() == u"p中w");
}

// Running out of memory while converting is a failure to report, before
// anything is written.
TEST_F(AutoLogonTest, ConversionOutOfMemoryIsAFailureNotAnUnsavableCharacter) {
  mem::FailConversions(platform::kErrorOutOfMemory);
  EXPECT_EQ(autologon::ApplyAutoLogonW(u"alice", u"pw", true), AutoLogonStatus::SwitchOnFailed);
  EXPECT_EQ(autologon::ApplyAutoLogon("alice", "pw", true), AutoLogonStatus::SwitchOnFailed);
  EXPECT_TRUE(ValuesOf(kWinlogon).empty());
}

TEST_F(AutoLogonTest, InitialUserNameReadsTheEnvironment) {
  EXPECT_EQ(autologon::InitialUserName().view(), "");
  mem::SetEnvVar("USERNAME", "bob");
  EXPECT_EQ(autologon::InitialUserName().view(), "bob");
  const std::string longName(32766, 'n');
  mem::SetEnvVar("UserName", longName);
  EXPECT_EQ(autologon::InitialUserName().view(), longName);
  mem::SetEnvVar("UserName", "\xd5\xc5\xc8\xfd");
  EXPECT_TRUE(autologon::InitialUserNameW().view() == u"张三");
  mem::FailConversions(platform::kErrorOutOfMemory);
  EXPECT_TRUE(autologon::InitialUserNameW().empty());
}

}  // namespace
