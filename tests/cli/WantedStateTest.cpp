// "check", and "on" and "off" that write only what differs, against one
// table of starting machines; the secret compared in memory; the count and
// the replacement guard.
#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using cli::Language;
using testing_support::Contains;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::Narrow;
using testing_support::Dword;
using platform::memory::CountOf;
using testing_support::Sz;

const std::u16string kPassword = u"s3cret-密码";

using Console = testing_support::FakeConsole;

int Cli(const std::vector<std::u16string>& args, Console* console) {
  return testing_support::RunLine(args, console);
}

void Put(const std::string& path, const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, platform::kRegSz, Sz(text));
}

std::string ValueOf(const std::string& name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
  return value ? value->data : "<absent>";
}

// Anything that changes the machine or counts towards a lockout.
std::vector<std::string> Writes() {
  std::vector<std::string> writes;
  for (const auto& call : mem::Calls()) {
    if (call.op == "RegSetValue" || call.op == "RegDeleteValue" || call.op == "RegCreateKey" ||
        call.op == "LsaStoreSecret" || call.op == "LsaDeleteSecret" || call.op == "LogonUser") {
      writes.push_back(call.op + " " + call.name);
    }
  }
  return writes;
}

std::string ArrayOf(const char* key, const std::vector<std::string>& names) {
  std::string text = std::string("\"") + key + "\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i > 0 ? ",\"" : "\"") + names[i] + "\"";
  }
  return text + "]";
}

// The account the table asks for, as it is on.
void OnForAlice() {
  Put(kWinlogon, "AutoAdminLogon", "1");
  Put(kWinlogon, "DefaultUserName", "alice");
  Put(kWinlogon, "DefaultDomainName", "CORP");
  mem::SetSecret(u"DefaultPassword", kPassword);
}

struct Start {
  const char* name;
  std::function<void()> setUp;
  std::vector<std::u16string> options;  // given to check and on alike
  int checkExit;
  std::vector<std::string> differing;            // check
  std::vector<std::string> differingWithPassword;  // check --with-password
  bool onChanges;
  bool offChanges;
};

const std::vector<Start>& Starts() {
  static const std::vector<Start> starts = {
      {"off", [] {}, {}, 1,
       {"autoAdminLogon", "userName", "domainName", "passwordStored"},
       {"autoAdminLogon", "userName", "domainName", "passwordStored", "password"}, true, false},
      {"on for NAME", OnForAlice, {}, 0, {}, {}, false, true},
      {"on for NAME written in other case",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "ALICE");
         Put(kWinlogon, "DefaultDomainName", "corp");
       },
       {}, 0, {}, {}, false, true},
      {"on for another account",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "bob");
         mem::SetSecret(u"DefaultPassword", u"bob's");
       },
       {}, 1, {"userName"}, {"userName", "password"}, true, true},
      {"on for NAME in another domain",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultDomainName", "LAB");
       },
       {}, 1, {"domainName"}, {"domainName"}, true, true},
      {"on for NAME with another password",
       [] {
         OnForAlice();
         mem::SetSecret(u"DefaultPassword", u"old password");
       },
       {}, 0, {}, {"password"}, true, true},
      {"on for NAME with a clear-text value",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultPassword", "clear");
       },
       {}, 1, {"clearTextPassword"}, {"clearTextPassword"}, true, true},
      {"on for NAME with a clear-text value in the 32-bit view",
       [] {
         OnForAlice();
         Put(kWinlogon32, "DefaultPassword", "clear");
       },
       {}, 1, {"wow6432Node"}, {"wow6432Node"}, true, true},
      {"on for NAME with a count left",
       [] {
         OnForAlice();
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                       Dword(3));
       },
       {}, 1, {"autoLogonCount"}, {"autoLogonCount"}, true, true},
      {"on for NAME with the count asked for",
       [] {
         OnForAlice();
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                       Dword(3));
       },
       {u"--count", u"3"}, 0, {}, {}, false, true},
      {"on for NAME without the count asked for", OnForAlice, {u"--count", u"3"}, 1,
       {"autoLogonCount"}, {"autoLogonCount"}, true, true},
      {"on for NAME with ForceAutoLogon different",
       [] {
         OnForAlice();
         Put(kWinlogon, "ForceAutoLogon", "1");
       },
       {}, 1, {"forceAutoLogon"}, {"forceAutoLogon"}, true, true},
      {"on for NAME with ForceAutoLogon asked for",
       [] {
         OnForAlice();
         Put(kWinlogon, "ForceAutoLogon", "1");
       },
       {u"--after-logoff"}, 0, {}, {}, false, true},
      {"on for NAME without a password stored",
       [] {
         Put(kWinlogon, "AutoAdminLogon", "1");
         Put(kWinlogon, "DefaultUserName", "alice");
         Put(kWinlogon, "DefaultDomainName", "CORP");
       },
       {}, 1, {"passwordStored"}, {"passwordStored", "password"}, true, true},
      {"on for NAME under a logon notice",
       [] {
         OnForAlice();
         Put(testing_support::kPolicy, "LegalNoticeText", "Authorised use only");
       },
       {}, 1, {"blockers"}, {"blockers"}, false, true},
  };
  return starts;
}

std::vector<std::u16string> Line(std::vector<std::u16string> line,
                                 const std::vector<std::u16string>& options) {
  line.insert(line.end(), options.begin(), options.end());
  return line;
}

TEST(WantedState, CheckOnAndOffAgainstEachStartingMachine) {
  for (const Start& start : Starts()) {
    SCOPED_TRACE(start.name);
    // check, plain and as JSON: exit code and what differs; nothing written.
    for (bool withPassword : {false, true}) {
      mem::Reset();
      start.setUp();
      Console console;
      std::vector<std::u16string> line = Line({u"check", u"CORP\\alice", u"--json"}, start.options);
      if (withPassword) line.push_back(u"--with-password");
      const auto& differing = withPassword ? start.differingWithPassword : start.differing;
      EXPECT_EQ(Cli(line, &console), differing.empty() ? 0 : 1) << Narrow(console.out);
      const std::string json = Narrow(console.out);
      EXPECT_NE(json.find(ArrayOf("differingProperties", differing)), std::string::npos) << json;
      EXPECT_NE(json.find(differing.empty() ? "{\"inDesiredState\":true,"
                                            : "{\"inDesiredState\":false,"),
                std::string::npos)
          << json;
      EXPECT_NE(json.find(",\"state\":{\"autoAdminLogon\":"), std::string::npos) << json;
      EXPECT_TRUE(Writes().empty()) << "check wrote " << Writes().front();
      EXPECT_EQ(console.passwordReads, withPassword ? 1 : 0);
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli(Line({u"check", u"CORP\\alice"}, start.options), &console), start.checkExit);
      std::string said = Narrow(console.out);
      for (const auto& name : start.differing) {
        EXPECT_NE(said.find(name), std::string::npos) << said;
      }
      EXPECT_EQ(said.find("as asked") == 0 || said.find("Automatic logon is as asked.") == 0,
                start.checkExit == 0)
          << said;
    }
    // on: nothing at all written when the machine is as asked; else the
    // whole switch.
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli(Line({u"on", u"CORP\\alice", u"--json"}, start.options), &console), 0)
          << Narrow(console.err);
      const std::string json = Narrow(console.out);
      EXPECT_EQ(json.rfind(start.onChanges ? "{\"changed\":true," : "{\"changed\":false,", 0), 0u)
          << json;
      if (start.onChanges) {
        EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
        EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
        EXPECT_EQ(ValueOf("DefaultDomainName"), Sz("CORP"));
        EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == kPassword);
        EXPECT_EQ(ValueOf("DefaultPassword"), "<absent>");
        EXPECT_EQ(ValueOf("AutoLogonCount"),
                  start.options.empty() || start.options[0] != u"--count" ? "<absent>"
                                                                          : Dword(3));
        EXPECT_EQ(ValueOf("ForceAutoLogon"),
                  !start.options.empty() && start.options[0] == u"--after-logoff" ? Sz("1")
                                                                                 : "<absent>");
        EXPECT_NE(json.find(",\"after\":{\"autoAdminLogon\":true,\"userName\":\"alice\","
                            "\"domainName\":\"CORP\","),
                  std::string::npos)
            << json;
      } else {
        EXPECT_TRUE(Writes().empty()) << "on wrote " << Writes().front();
        EXPECT_EQ(Narrow(console.err),
                  "Note: automatic logon is already set as asked, nothing was changed!\n");
      }
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
    // And what check says after it: as asked, unless a blocker "on" cannot
    // clear stands.
    {
      Console console;
      Cli(Line({u"check", u"CORP\\alice"}, start.options), &console);
      // A count asked for is a warning, never a difference.
      EXPECT_EQ(Narrow(console.out).rfind("Automatic logon is as asked.\n", 0) == 0,
                start.differing != std::vector<std::string>{"blockers"})
          << Narrow(console.out);
    }
    // off: nothing written on a machine already off with nothing stored.
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli({u"off", u"--json"}, &console), 0) << Narrow(console.err);
      const std::string json = Narrow(console.out);
      EXPECT_EQ(json.rfind(start.offChanges ? "{\"changed\":true," : "{\"changed\":false,", 0), 0u)
          << json;
      if (!start.offChanges) {
        EXPECT_TRUE(Writes().empty()) << "off wrote " << Writes().front();
        EXPECT_EQ(Narrow(console.err), "Note: automatic logon is already off, nothing was changed!\n");
      } else {
        EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("0"));
        EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value());
      }
    }
    EXPECT_EQ(mem::OpenKeyCount(), 0u);
    EXPECT_EQ(mem::OpenLsaCount(), 0u);
  }
}

// "." and this computer's name are one domain, whichever way round.
TEST(WantedState, DotAndThisComputersNameAreOneDomain) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u".\\alice", "testpc"}, {u"TESTPC\\alice", "."}, {u".\\alice", "."},
      {u"testpc\\alice", "TestPC"}};
  for (const auto& [name, domain] : cases) {
    SCOPED_TRACE(Narrow(name) + " / " + domain);
    mem::Reset();
    OnForAlice();
    Put(kWinlogon, "DefaultDomainName", domain);
    Console check;
    EXPECT_EQ(Cli({u"check", name}, &check), 0) << Narrow(check.out);
    Console on;
    EXPECT_EQ(Cli({u"on", name}, &on), 0);
    EXPECT_TRUE(Writes().empty()) << "on wrote " << Writes().front();
  }
  mem::Reset();
  OnForAlice();
  Console other;
  EXPECT_EQ(Cli({u"check", u".\\alice"}, &other), 1);
  EXPECT_EQ(Narrow(other.out), "Automatic logon is not as asked; differing: domainName\n");
}

// check --with-password and an "on" that finds nothing to do read the
// stored secret once, compare it in memory, wipe the copy, and never try a
// logon, which would count towards a lockout.
TEST(WantedState, TheSecretIsComparedInMemoryWithoutALogonAndTheCopyWiped) {
  const std::vector<std::vector<std::u16string>> lines = {
      {u"check", u"CORP\\alice", u"--with-password"},
      {u"check", u"CORP\\alice", u"--with-password", u"--json"},
      {u"on", u"CORP\\alice"},
  };
  for (const auto& line : lines) {
    for (const std::u16string& stored : {kPassword, std::u16string(u"old password")}) {
      SCOPED_TRACE(Narrow(line[0]) + " " + Narrow(line.back()) + " / " + Narrow(stored));
      mem::Reset();
      OnForAlice();
      mem::SetSecret(u"DefaultPassword", stored);
      Console console;
      const int code = Cli(line, &console);
      const bool same = stored == kPassword;
      if (line[0] == u"check") {
        EXPECT_EQ(code, same ? 0 : 1);
        EXPECT_EQ(CountOf("LogonUser"), 0u);
      } else {
        EXPECT_EQ(code, 0);
        // The switch itself checks the new password once; nothing to do, no logon.
        EXPECT_EQ(CountOf("LogonUser"), same ? 0u : 1u);
      }
      // A switch asks again under the switch lock; every copy read is wiped.
      EXPECT_GE(CountOf("LsaRetrieveSecret"), 1u);
      std::size_t wipedCopies = 0;
      for (const auto& call : mem::Calls()) wipedCopies += call.op == "WipeSecret" && call.arg1 == 1;
      EXPECT_EQ(wipedCopies, CountOf("LsaRetrieveSecret"));
      EXPECT_EQ(mem::UnwipedSecretCopies(), 0u);
      EXPECT_FALSE(Contains(console.out + console.err, stored));
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
  }
}

// A secret that cannot be read (no administrator rights, or Wine's stub) is
// never taken for the same: "on" switches, check says "password".
TEST(WantedState, ASecretThatCannotBeReadIsNeverTakenForTheSame) {
  for (platform::Status error : {platform::kErrorAccessDenied, platform::kErrorFileNotFound}) {
    mem::Reset();
    OnForAlice();
    mem::FailEvery("LsaRetrieveSecret", error);
    Console check;
    EXPECT_EQ(Cli({u"check", u"CORP\\alice", u"--with-password"}, &check), 1);
    EXPECT_EQ(Narrow(check.out), "Automatic logon is not as asked; differing: password\n");
    Console on;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice"}, &on), 0);
    EXPECT_FALSE(Writes().empty());
    EXPECT_EQ(mem::UnwipedSecretCopies(), 0u);
  }
}

// Auto-logon is machine-wide: "on" names the account it replaced, and
// --no-replace refuses with exit 6 and writes nothing.
TEST(WantedState, ReplacingAnotherAccountIsSaidOrRefused) {
  const auto onForBob = [] {
    OnForAlice();
    Put(kWinlogon, "DefaultUserName", "bob");
    mem::SetSecret(u"DefaultPassword", u"bob's");
  };
  {
    mem::Reset();
    onForBob();
    const auto before = mem::ValuesOf(kWinlogon);
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice", u"--no-replace", u"--json"}, &console), 6);
    EXPECT_TRUE(Writes().empty()) << "refused, yet " << Writes().front();
    EXPECT_TRUE(mem::ValuesOf(kWinlogon) == before);
    EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == std::u16string(u"bob's"));
    EXPECT_TRUE(Contains(console.err, u"automatic logon is on for CORP\\bob (--no-replace)"))
        << Narrow(console.err);
    EXPECT_EQ(Narrow(console.out).rfind("{\"changed\":false,\"before\":{\"autoAdminLogon\":true,"
                                        "\"userName\":\"bob\",\"domainName\":\"CORP\",",
                                        0),
              0u)
        << Narrow(console.out);
  }
  {
    mem::Reset();
    onForBob();
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice"}, &console), 0);
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
    EXPECT_TRUE(Contains(console.err, u"replaced automatic logon for CORP\\bob."))
        << Narrow(console.err);
  }
  // The same account (another password), or auto-logon off: nothing to refuse.
  for (const auto& setUp : std::vector<std::function<void()>>{
           [] {
             OnForAlice();
             mem::SetSecret(u"DefaultPassword", u"old");
           },
           [] { Put(kWinlogon, "DefaultUserName", "bob"); }}) {
    mem::Reset();
    setUp();
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice", u"--no-replace"}, &console), 0) << Narrow(console.err);
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
    EXPECT_FALSE(Contains(console.err, u"replaced"));
  }
}

// What stands is asked again once the switch lock is held: another switch
// that ends while this one waits for the lock is neither replaced against
// --no-replace nor switched again when it already made the wanted state.
TEST(WantedState, WhatAnotherSwitchLeftWhileThisWaitedIsAskedAgainUnderTheLock) {
  struct Case {
    const char* name;
    std::vector<std::u16string> line;
    std::function<void()> otherSwitch;
    int code;
    std::string userName;
    std::u16string secret;
  };
  const std::vector<Case> cases = {
      {"another account, --no-replace", {u"on", u"CORP\\alice", u"--no-replace"},
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "bob");
         mem::SetSecret(u"DefaultPassword", u"bob's");
       },
       6, "bob", u"bob's"},
      {"the same switch", {u"on", u"CORP\\alice"}, [] { OnForAlice(); }, 0, "alice", kPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::HoldSwitchLockElsewhere(true);
    mem::OnSwitchLockWait([&c] {
      c.otherSwitch();
      mem::HoldSwitchLockElsewhere(false);
    });
    Console console;
    console.password = kPassword;
    EXPECT_EQ(Cli(c.line, &console), c.code) << Narrow(console.err);
    EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz(c.userName));
    EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == c.secret);
    for (const auto& call : mem::Calls()) {
      EXPECT_FALSE(call.op == "RegSetValue" && call.name == "AutoAdminLogon")
          << "wrote AutoAdminLogon after the other switch";
    }
  }
}

// --count writes AutoLogonCount as a REG_DWORD, which status then warns of
// with the start-ups left, no longer as a blocker.
TEST(WantedState, ACountAskedForIsWrittenAndStatusWarnsOfIt) {
  mem::Reset();
  Console on;
  ASSERT_EQ(Cli({u"on", u"CORP\\alice", u"--count", u"5", u"--json"}, &on), 0)
      << Narrow(on.err);
  const auto count = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount");
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->type, platform::kRegDword);
  EXPECT_EQ(count->data, Dword(5));
  EXPECT_NE(Narrow(on.out).find(",\"after\":{\"autoAdminLogon\":true,\"userName\":\"alice\","
                                "\"domainName\":\"CORP\",\"forceAutoLogon\":false,"
                                "\"autoLogonCount\":5,\"passwordStored\":true}}"),
            std::string::npos)
      << Narrow(on.out);
  Console status;
  EXPECT_EQ(Cli({u"status", u"--json"}, &status), 0);
  const std::string json = Narrow(status.out);
  EXPECT_NE(json.find("\"autoLogonCount\":5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"willLogOn\":true,\"blockers\":[]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"warnings\":[\"logon-count\"]"), std::string::npos) << json;
  Console report;
  Cli({u"status"}, &report);
  EXPECT_TRUE(Contains(report.out, u"(AutoLogonCount): 5\n")) << Narrow(report.out);
  EXPECT_TRUE(Contains(report.out, u"\n  logon-count: ")) << Narrow(report.out);
}

}  // namespace
