// "velmora-cli dsc" against the in-memory Windows: what Wine's LSA stub
// cannot show (a switch on that succeeds, the stored password compared, a
// password Windows refuses), and the exact lines each operation prints.
#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using testing_support::kWinlogon;
using testing_support::Narrow;
using testing_support::Sz;

const std::u16string kPassword = u"Pw-\u00e9\u5bc6-7331";
const std::string kPasswordJson = "Pw-\\u00e9\\u5bc6-7331";

struct Ran {
  int code;
  std::vector<std::string> lines;
  std::string err;
};

Ran Dsc(const std::u16string& operation, const std::string& input) {
  testing_support::FakeConsole console;
  console.piped = input;
  const int code = testing_support::RunLine({u"dsc", operation}, &console);
  Ran ran{code, {}, Narrow(console.err)};
  std::string out = Narrow(console.out);
  for (std::size_t end; (end = out.find('\n')) != std::string::npos; out.erase(0, end + 1)) {
    ran.lines.push_back(out.substr(0, end));
  }
  EXPECT_EQ(out, "") << "a line without its end";
  EXPECT_EQ(Narrow(console.out + console.err).find("7331"), std::string::npos)
      << "the password shows";
  return ran;
}

std::string ValueOf(const std::string& name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
  return value ? std::string(value->data.begin(), value->data.end()) : "<absent>";
}

// Registry and LSA writes among the calls from the start'th on.
std::size_t WritesSince(std::size_t start = 0) {
  std::size_t writes = 0;
  const auto& calls = mem::Calls();
  for (std::size_t i = start; i < calls.size(); ++i) {
    const auto& call = calls[i];
    if (call.op == "RegSetValue" || call.op == "RegDeleteValue" || call.op == "LsaStoreSecret" ||
        call.op == "LsaDeleteSecret") {
      ++writes;
    }
  }
  return writes;
}

const std::string kAlice = "{\"name\":\"CORP\\\\alice\",\"password\":{\"secureString\":\"" +
                           kPasswordJson + "\"},\"afterLogoff\":true,\"count\":2}";

TEST(DscTest, SetSwitchesOnInThePlatformDoubleSinceWineLsaIsAStubThenFindsNothingToDo) {
  mem::Reset();
  Ran set = Dsc(u"set", kAlice);
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.err, "");
  ASSERT_EQ(set.lines.size(), 2u);
  EXPECT_EQ(set.lines[0],
            "{\"name\":\"CORP\\\\alice\",\"afterLogoff\":true,\"count\":2,\"_exist\":true,"
            "\"passwordStored\":true,\"willLogOn\":true,\"blockers\":[],"
            "\"warnings\":[\"logon-count\"]}");
  EXPECT_EQ(set.lines[1],
            "[\"_exist\",\"name\",\"afterLogoff\",\"count\",\"passwordStored\",\"password\"]");
  EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
  EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
  EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == kPassword);

  // In the desired state now: test says so, set writes nothing.
  const std::size_t start = mem::Calls().size();
  Ran test = Dsc(u"test", kAlice);
  ASSERT_EQ(test.lines.size(), 2u);
  EXPECT_NE(test.lines[0].find("\"_inDesiredState\":true"), std::string::npos) << test.lines[0];
  EXPECT_EQ(test.lines[1], "[]");
  Ran again = Dsc(u"set", kAlice);
  ASSERT_EQ(again.code, 0);
  ASSERT_EQ(again.lines.size(), 2u);
  EXPECT_EQ(again.lines[1], "[]");
  EXPECT_EQ(WritesSince(start), 0u);
}

TEST(DscTest, AnotherPasswordDiffersAndSetStoresItWithoutALogonAttemptInTest) {
  mem::Reset();
  ASSERT_EQ(Dsc(u"set", kAlice).code, 0);
  const std::string other = "{\"name\":\"CORP\\\\alice\",\"password\":\"other-7331\","
                            "\"afterLogoff\":true,\"count\":2}";
  const std::size_t logons = mem::LogonPasswords().size();
  Ran test = Dsc(u"test", other);
  ASSERT_EQ(test.lines.size(), 2u);
  EXPECT_EQ(test.lines[1], "[\"password\"]");
  EXPECT_EQ(mem::LogonPasswords().size(), logons) << "test made a logon attempt";
  Ran set = Dsc(u"set", other);
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.lines.at(1), "[\"password\"]");
  EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == u"other-7331");
}

TEST(DscTest, AbsentSwitchesOffOnlyTheAccountNamed) {
  mem::Reset();
  ASSERT_EQ(Dsc(u"set", kAlice).code, 0);
  Ran other = Dsc(u"set", "{\"name\":\"CORP\\\\bob\",\"_exist\":false}");
  EXPECT_EQ(other.lines.at(1), "[]");
  EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
  Ran off = Dsc(u"set", "{\"name\":\"corp\\\\ALICE\",\"_exist\":false}");
  ASSERT_EQ(off.code, 0) << off.err;
  EXPECT_EQ(off.lines.at(1), "[\"_exist\"]");
  EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("0"));
  EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value());
}

TEST(DscTest, APasswordWindowsRefusesExitsFourWithOneErrorAndNothingWritten) {
  mem::Reset();
  mem::AddAccount("CORP", "alice", u"the-real-one");
  Ran set = Dsc(u"set", kAlice);
  EXPECT_EQ(set.code, 4);
  EXPECT_TRUE(set.lines.empty());
  EXPECT_EQ(set.err.rfind("{\"error\":\"", 0), 0u) << set.err;
  EXPECT_EQ(set.err.find('\n'), set.err.size() - 1) << "one line: " << set.err;
  EXPECT_EQ(WritesSince(), 0u);
}

// A local account whose password LogonUser knows, and the Users group.
void KioskAccount() {
  mem::SetLocalGroup(u"Users", u"S-1-5-32-545");
  mem::SetLocalAccount("kiosk", mem::LocalAccount{});
  mem::AddAccount("TESTPC", "kiosk", u"Old-passw0rd");
}

const std::string kKiosk = "{\"name\":\"kiosk\",\"newPassword\":true}";

TEST(DscTest, NewPasswordSetsOneNobodyKnowsInThePlatformDoubleThenTestFindsItStanding) {
  mem::Reset();
  KioskAccount();
  Ran set = Dsc(u"set", kKiosk);
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.err, "");
  ASSERT_EQ(set.lines.size(), 2u);
  EXPECT_EQ(set.lines[0].find("newPassword"), std::string::npos) << "a write-only property read back";
  EXPECT_EQ(set.lines[1], "[\"_exist\",\"name\",\"passwordStored\",\"newPassword\"]");
  const std::u16string made = mem::LocalPassword("kiosk").value_or(u"");
  EXPECT_NE(made, u"Old-passw0rd");
  EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == made) << "LSA holds another password";
  EXPECT_NE(mem::GetLocalAccount("kiosk")->flags & platform::kUfDontExpirePasswd, 0u);
  EXPECT_EQ(ValueOf("DefaultDomainName"), Sz("TESTPC"));
  EXPECT_EQ((set.err + set.lines[0]).find(Narrow(made)), std::string::npos) << "the password shows";

  // Standing now: test says so, set writes nothing and keeps the password.
  const std::size_t start = mem::Calls().size();
  Ran test = Dsc(u"test", kKiosk);
  ASSERT_EQ(test.lines.size(), 2u);
  EXPECT_NE(test.lines[0].find("\"_inDesiredState\":true"), std::string::npos) << test.lines[0];
  EXPECT_EQ(test.lines[1], "[]");
  Ran again = Dsc(u"set", kKiosk);
  ASSERT_EQ(again.code, 0);
  EXPECT_EQ(again.lines.at(1), "[]");
  EXPECT_EQ(WritesSince(start), 0u);
  EXPECT_TRUE(mem::LocalPassword("kiosk") == made);

  // The account's password changed by hand: Windows refuses the stored one.
  platform::SetLocalUserPassword(u"kiosk", u"Changed-by-hand-1");
  Ran changed = Dsc(u"test", kKiosk);
  EXPECT_EQ(changed.lines.at(1), "[\"newPassword\"]");
}

TEST(DscTest, NewPasswordOverAProfileWarnsTheEngineOfWhatTheResetLoses) {
  mem::Reset();
  KioskAccount();
  mem::SetValue(mem::kHkeyLocalMachine,
                "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" +
                    Narrow(mem::LocalAccount{}.sid),
                "ProfileImagePath", platform::kRegExpandSz, Sz("C:\\Users\\kiosk"));
  Ran set = Dsc(u"set", kKiosk);
  ASSERT_EQ(set.code, 0);
  EXPECT_EQ(set.err.rfind("{\"warn\":\"the password of an account with a profile", 0), 0u)
      << set.err;
  EXPECT_EQ(set.err.find('\n'), set.err.size() - 1) << "one line: " << set.err;
}

TEST(DscTest, NewPasswordIsRefusedForNamesOfNoLocalAccountAndBesideAPassword) {
  struct Case {
    std::u16string operation;
    std::string input;
    int code;
    std::string said;
  };
  const Case cases[] = {
      {u"set", "{\"name\":\"CORP\\\\kiosk\",\"newPassword\":true}", 2,
       "names an account of a domain"},
      {u"test", "{\"name\":\"AzureAD\\\\KioskUser\",\"newPassword\":true}", 2,
       "is a Microsoft Entra ID account"},
      {u"set", "{\"name\":\"kiosk@outlook.com\",\"newPassword\":true}", 2,
       "is a Microsoft account"},
      {u"set", "{\"name\":\"ghost\",\"newPassword\":true}", 4,
       "this computer has no local account ghost; --create makes one."},
      {u"set", "{\"name\":\"kiosk\",\"newPassword\":true,\"password\":\"x-7331\"}", 2,
       "\\\"password\\\" and \\\"newPassword\\\" exclude each other"},
      {u"test", "{\"name\":\"kiosk\",\"newPassword\":\"yes\"}", 2,
       "wrong type for the property newPassword."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    mem::Reset();
    KioskAccount();
    Ran ran = Dsc(c.operation, c.input);
    EXPECT_EQ(ran.code, c.code);
    EXPECT_TRUE(ran.lines.empty());
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.rfind("{\"error\":\"", 0), 0u) << ran.err;
    EXPECT_EQ(WritesSince(), 0u);
    EXPECT_TRUE(mem::LocalPassword("kiosk") == u"Old-passw0rd");
  }
}

TEST(DscTest, RefusedInputsWriteNothingAndSayWhy) {
  struct Case {
    std::u16string operation;
    std::string input;
    std::string said;
  };
  const Case cases[] = {
      {u"get", "", "standard input is empty"},
      {u"get", "{\"name\":\"alice\"", "not JSON"},
      {u"test", "{\"name\":\"alice\",\"Name\":\"x\"}", "unknown property: Name."},
      {u"test", "{\"name\":\"alice\",\"count\":\"2\"}", "wrong type for the property count."},
      {u"set", "{\"name\":\"alice\",\"password\":\"a\\r\\nb\"}", "line end"},
      {u"set", "{\"name\":\"alice\"}", "needs the property \\\"password\\\""},
      {u"set", "{\"name\":\"\\\\alice\",\"password\":\"x\"}", "backslash"},
      {u"set", "{\"password\":\"x\"}", "\\\"name\\\" is missing"},
      // The last of a repeated key counts; of two faults, the key first in
      // byte order is named, wherever it stands.
      {u"get", "{\"name\":\"alice\",\"name\":7}", "wrong type for the property name."},
      {u"get", "{\"zzz\":1,\"count\":\"2\",\"name\":\"alice\"}",
       "wrong type for the property count."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    mem::Reset();
    Ran ran = Dsc(c.operation, c.input);
    EXPECT_EQ(ran.code, 2);
    EXPECT_TRUE(ran.lines.empty());
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    EXPECT_EQ(WritesSince(), 0u);
  }
}

}  // namespace
